# Entry of every DOS program of this build. DOS leaves DS = ES = the PSP and
# SS:SP as the header gives them: SS is the data segment (read-only data,
# data, bss and stack), the code segment is separate.
#
# The compiled code addresses memory with 32-bit offsets from DS, so the
# program runs in unreal mode: DS, ES, FS and GS keep their real-mode bases
# but get a 4 GB limit, loaded once in protected mode. That lets the heap lie
# above the first 64 KB of the data segment.

    .code16
    .section .text.entry, "ax", @progbits
    .globl _start
_start:
    cld
    movw %ds, %bx
    movw %ss, %dx
    movw %dx, %ds
    movw %dx, %es
    movzwl %sp, %esp

    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb

    movw %bx, dosProgramSegmentPrefix
    movw %dx, dosDataSegment

    # Protected mode cannot be entered from virtual 8086 mode (a memory
    # manager holds the machine), and without it the heap is out of reach.
    smsw %ax
    testb $1, %al
    jnz refuse_virtual_8086

    xorl %eax, %eax
    movw %dx, %ax
    shll $4, %eax
    addl $global_descriptors, %eax
    movl %eax, descriptor_table_pointer + 2
    cli
    lgdtl descriptor_table_pointer
    movl %cr0, %eax
    orb $1, %al
    movl %eax, %cr0
    jmp 1f
1:  movw $8, %cx
    movw %cx, %ds
    movw %cx, %es
    movw %cx, %fs
    movw %cx, %gs
    andb $0xFE, %al
    movl %eax, %cr0
    jmp 2f
2:  movw %dx, %ds
    movw %dx, %es
    movw %dx, %fs
    movw %dx, %gs
    sti

    # DOS gave the program the largest free block; ask how large it is and
    # keep all of it. The heap runs from DS:10000h to its end.
    pushw %es
    movw %bx, %es
    movw $0xFFFF, %bx
    movb $0x4A, %ah
    int $0x21
    movb $0x4A, %ah
    int $0x21
    popw %es
    movzwl dosProgramSegmentPrefix, %eax
    movzwl %bx, %ebx
    addl %ebx, %eax
    movzwl dosDataSegment, %ebx
    subl %ebx, %eax
    shll $4, %eax
    movl %eax, dosHeapEnd
    movl $0x10000, dosHeapStart

    movl $__init_array_start, %esi
3:  cmpl $__init_array_end, %esi
    jae 4f
    calll *(%esi)
    addl $4, %esi
    jmp 3b
4:  calll main
    pushl %eax
    calll exit

refuse_virtual_8086:
    movw $virtual_8086_message, %dx
    movb $0x09, %ah
    int $0x21
    movw $0x4C01, %ax
    int $0x21

    .section .rodata
    .balign 8
global_descriptors:
    .quad 0
    # Data, base 0, limit 4 GB (4 KB granularity), writable.
    .byte 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x92, 0xCF, 0x00
virtual_8086_message:
    .ascii "This program needs real mode: the processor runs in virtual 8086 mode.\r\n"
    .ascii "Start it without a memory manager (EMM386 and the like).\r\n$"

    .data
    .balign 4
descriptor_table_pointer:
    .word 15
    .long 0

    .globl dosDataSegment
    .globl dosProgramSegmentPrefix
    .globl dosHeapStart
    .globl dosHeapEnd
    .balign 4
dosHeapStart:
    .long 0
dosHeapEnd:
    .long 0
dosDataSegment:
    .word 0
dosProgramSegmentPrefix:
    .word 0

    .section .note.GNU-stack, "", @progbits
