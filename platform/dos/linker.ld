/* SPDX-License-Identifier: GPL-2.0-or-later */
/* A small-model DOS program: the code segment from offset 0, and one data
   segment for read-only data, data, bss and stack (DS = SS = ES). The data
   segment's first 16 bytes stay unused so that no object has offset 0, the
   null pointer. The flat image is the code, padded to a paragraph, followed
   by the initialised data. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
    .text 0 : AT(0)
    {
        KEEP(*(.text.entry))
        *(.text .text.*)
    }
    __code_size = SIZEOF(.text);
    __code_paragraphs = (__code_size + 15) / 16;

    .data 16 : AT(__code_paragraphs * 16 + 16)
    {
        *(.rodata .rodata.*)
        . = ALIGN(4);
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
        KEEP(*(.init_array))
        KEEP(*(.ctors))
        __init_array_end = .;
        *(.data .data.*)
        . = ALIGN(16);
    }
    __data_end = .;

    .bss (NOLOAD) :
    {
        . = ALIGN(4);
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        . = ALIGN(4);
        __bss_end = .;
    }

    /* The stack right after the bss, and the heap after the stack, so that
       the program asks DOS for no more memory than it fills. The deepest
       measured run takes under 1 KB of stack; the rest is for the interrupt
       handlers of the BIOS, the mouse driver and resident programs, which run
       on it. */
    __stack_top = ALIGN(__bss_end + 0x2000, 16);
    ASSERT(__code_size <= 0x10000, "the code exceeds its 64 KB segment")
    ASSERT(__stack_top <= 0xFFF0, "data, bss and 8 KB of stack exceed one 64 KB segment")

    /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.gnu.*) *(.debug*) }
}
