// SPDX-License-Identifier: GPL-2.0-or-later
# Entry of every DOS program of this build. DOS leaves DS = ES = the PSP and
# SS:SP as the header gives them: SS is the data segment (read-only data,
# data, bss and stack), the code segment is separate.
#
# The compiled code addresses memory with 32-bit offsets from DS, so the
# program runs in unreal mode: DS, ES, FS and GS keep their real-mode bases
# but get a 4 GB limit, loaded in protected mode. That lets the heap, which
# follows the stack, reach past the first 64 KB of the data segment. SS keeps its 64 KB limit: the compiler
# keeps EBP as the frame pointer, so that nothing but the stack is addressed
# through SS (a check of the build makes sure).
#
# A BIOS or driver call that passes through protected mode (INT 15h AH=87h, the
# extended-memory moves of disk caches and RAM disks, even from inside a timer
# interrupt) may come back with 64 KB limits. The next access above 64 KB then
# raises exception 13, which in real mode arrives through vector 0Dh; the
# handler here loads the 4 GB limits again and returns to the faulting
# instruction, which runs again (and counts the fault). Vector 0Dh is also IRQ 5's, so an interrupt
# that the interrupt controller shows in service goes on to the previous
# handler.

// The preprocessor would make the architecture's name a number.
#undef i386

    .code16
    .section .text.entry, "ax", @progbits
    .globl _start
_start:
    # Up to the processor check every instruction must run on an 8086.
    .arch i8086
    cld
    movw %ds, %bx
    movw %ss, %dx
    movw %dx, %ds
    movw %dx, %es

    # FLAGS bits 12 to 15 stay set on an 8086 and clear on a 286 in real mode.
    pushf
    pushf
    popw %ax
    andw $0x0FFF, %ax
    pushw %ax
    popf
    pushf
    popw %ax
#ifdef PRETEND_8086
    movw $0xF000, %ax
#endif
    andw $0xF000, %ax
    cmpw $0xF000, %ax
    je refuse_old_processor
    movw $0xF000, %ax
    pushw %ax
    popf
    pushf
    popw %ax
#ifdef PRETEND_286
    xorw %ax, %ax
#endif
    testw $0xF000, %ax
    jnz 1f
refuse_old_processor:
    movw $old_processor_message, %dx
refuse:
    movb $0x09, %ah
    int $0x21
    movw $0x4C01, %ax
    int $0x21
1:  popf
    .arch i386

    movzwl %sp, %esp
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb

    movw %bx, dosProgramSegmentPrefix
    movw %dx, dosDataSegment
    movw %dx, %cs:data_segment

    # Protected mode cannot be entered from virtual 8086 mode (a memory
    # manager holds the machine), and without it the heap is out of reach.
    smsw %ax
#ifdef PRETEND_VIRTUAL_8086
    orb $1, %al
#endif
    testb $1, %al
    jnz refuse_virtual_8086

    xorl %eax, %eax
    movw %dx, %ax
    shll $4, %eax
    addl $global_descriptors, %eax
    movl %eax, %cs:descriptor_table_pointer + 2
    cli
    call load_flat_limits
    sti

    call take_interrupt_vectors

    # DOS gave the program the largest free block; ask how large it is and
    # keep all of it. The heap runs from the top of the stack to its end.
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
    movl $__stack_top, dosHeapStart

    movl $__init_array_start, %esi
3:  cmpl $__init_array_end, %esi
    jae 4f
    calll *(%esi)
    addl $4, %esi
    jmp 3b
    # main(argc, argv) with no arguments: the command tail is the PSP's.
4:  pushl $0
    pushl $0
    calll main
    pushl %eax
    calll exit

refuse_virtual_8086:
    movw $virtual_8086_message, %dx
    jmp refuse

# DS, ES, FS and GS get the 4 GB limit and keep their values. Interrupts must
# be off. Keeps every register.
load_flat_limits:
    pushl %eax
    pushl %ebx
    pushw %ds
    pushw %es
    pushw %fs
    pushw %gs
    movw $flat_data_selector, %bx
    lgdtl %cs:descriptor_table_pointer
    movl %cr0, %eax
    orb $1, %al
    movl %eax, %cr0
    jmp 1f
1:  movw %bx, %ds
    movw %bx, %es
    movw %bx, %fs
    movw %bx, %gs
    andb $0xFE, %al
    movl %eax, %cr0
    jmp 2f
2:  popw %gs
    popw %fs
    popw %es
    popw %ds
    popl %ebx
    popl %eax
    ret

    .set flat_data_selector, 8
    .set interrupt_controller, 0x20
    .set read_in_service, 0x0B
    .set read_requests, 0x0A
    .set irq5_in_service, 0x20

limit_fault:
    pushw %ax
    movb $read_in_service, %al
    outb %al, $interrupt_controller
    inb $interrupt_controller, %al
    movb %al, %ah
    movb $read_requests, %al
    outb %al, $interrupt_controller
    testb $irq5_in_service, %ah
    popw %ax
    jnz 1f
    call load_flat_limits
    incl %cs:limit_faults_mended
    iret
1:  ljmp *%cs:previous_int0d

# Ctrl-Break (the BIOS calls INT 1Bh) and Ctrl-C (DOS calls INT 23h) never
# end the program: it ends only through its own shut-down. A Ctrl-Break is
# noted in dosBreakPressed for the keyboard, since not every BIOS puts a key
# into the buffer for it. The BIOS has marked it in its data area as well,
# where a command shell would find it after the program and stop its batch
# file; the mark goes.
    .set bios_data_segment, 0x40
    .set break_mark, 0x71
note_break_key:
    pushw %ds
    pushw %ax
    movw $bios_data_segment, %ax
    movw %ax, %ds
    andb $0x7F, break_mark
    movw %cs:data_segment, %ds
    movb $1, dosBreakPressed
    popw %ax
    popw %ds
ignore_break:
    iret

# A disk error (DOS calls INT 24h: a write-protected disk, a drive not ready)
# fails the call that met it, with no question put: DOS's own "Abort, Retry,
# Fail?" would be drawn over the editor's screen, and the program reports the
# failed operation in its own words (a store's message, or a game it cannot
# open). Only where DOS allows no Fail (before DOS 3, or a call that cannot
# fail) is the question put by the handler there was, as ever; an Abort there,
# which would end the program behind its shut-down's back, fails the call too.
    .set answer_abort, 2
    .set answer_fail, 3
    .set fail_allowed, 0x08
critical_error:
    testb $fail_allowed, %ah
    jz 1f
    movb $answer_fail, %al
    iret
1:  pushf
    lcall *%cs:previous_int24
    cmpb $answer_abort, %al
    jne 2f
    movb $answer_fail, %al
2:  iret

previous_int0d:
    .long 0
previous_int1b:
    .long 0
previous_int23:
    .long 0
previous_int24:
    .long 0
previous_break_check:
    .byte 0
data_segment:
    .word 0
# The faults mended, behind a mark by which a test finds the count in memory.
    .ascii "LIMIT FAULTS MENDED:"
limit_faults_mended:
    .long 0
    .balign 4
descriptor_table_pointer:
    .word 15
    .long 0

# Saves the vectors that the program takes and DOS's Ctrl-C check (BREAK), then
# takes them over. BREAK goes off, so that DOS looks for Ctrl-C only at console
# input and output.
.macro take_vector number, handler, previous
    movw $(0x3500 + \number), %ax
    int $0x21
    movw %bx, %cs:\previous
    movw %es, %cs:\previous + 2
    movw $(0x2500 + \number), %ax
    movw $\handler, %dx
    int $0x21
.endm

take_interrupt_vectors:
    pushw %ds
    pushw %es
    pushal
    movw %cs, %ax
    movw %ax, %ds
    take_vector 0x0D, limit_fault, previous_int0d
    take_vector 0x1B, note_break_key, previous_int1b
    take_vector 0x23, ignore_break, previous_int23
    take_vector 0x24, critical_error, previous_int24
    movw $0x3300, %ax
    int $0x21
    movb %dl, %cs:previous_break_check
    movw $0x3301, %ax
    xorb %dl, %dl
    int $0x21
    popal
    popw %es
    popw %ds
    ret

# Called by the C library right before the program ends: the vectors and the
# Ctrl-C check as they were before the program started.
.macro restore_vector number, previous
    movw %cs:\previous, %dx
    movw %cs:\previous + 2, %ds
    movw $(0x2500 + \number), %ax
    int $0x21
.endm

    .globl dosRestoreInterruptVectors
dosRestoreInterruptVectors:
    pushw %ds
    pushal
    restore_vector 0x0D, previous_int0d
    restore_vector 0x1B, previous_int1b
    restore_vector 0x23, previous_int23
    restore_vector 0x24, previous_int24
    movw $0x3301, %ax
    movb %cs:previous_break_check, %dl
    int $0x21
    popal
    popw %ds
    retl

    .section .rodata
    .balign 8
global_descriptors:
    .quad 0
    # Data, base 0, limit 4 GB (4 KB granularity), writable.
    .byte 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x92, 0xCF, 0x00
old_processor_message:
    .ascii "This program needs an 80386 or later processor.\r\n$"
virtual_8086_message:
    .ascii "This program needs real mode, but a memory manager (EMM386 or the like) runs\r\n"
    .ascii "the processor in virtual 8086 mode. Start DOS without it: remove the line that\r\n"
    .ascii "loads it from CONFIG.SYS (HIMEM.SYS may stay), or skip that line at start-up\r\n"
    .ascii "(F8 on MS-DOS 6), then run the program again. It cannot run inside Windows.\r\n$"

    .data
    .globl dosDataSegment
    .globl dosProgramSegmentPrefix
    .globl dosHeapStart
    .globl dosHeapEnd
    .globl dosBreakPressed
    .balign 4
dosHeapStart:
    .long 0
dosHeapEnd:
    .long 0
dosDataSegment:
    .word 0
dosProgramSegmentPrefix:
    .word 0
dosBreakPressed:
    .byte 0

    .section .note.GNU-stack, "", @progbits
