// SPDX-License-Identifier: GPL-2.0-or-later
# A DOS before version 3.3 put in front of the real one, for the commit: INT
# 21h AH=30h answers 3.20, AH=68h fails as an unknown function (carry, AX=1),
# and AH=45h (duplicate a handle) is counted and, when asked for, fails as
# with no handle left (carry, AX=4). Every other call goes on to DOS.

    .code16
    .text

handler:
    cmpb $0x30, %ah
    je version
    cmpb $0x68, %ah
    je unknown_function
    cmpb $0x45, %ah
    jne 1f
    incw %cs:duplications
    cmpb $0, %cs:duplication_fails
    jne no_handle_left
1:  ljmp *%cs:previous_vector

version:
    movw $0x1403, %ax
    xorw %bx, %bx
    xorw %cx, %cx
    iret

unknown_function:
    incw %cs:commit_calls
    movw $1, %ax
    jmp carry
no_handle_left:
    movw $4, %ax
carry:
    pushw %bp
    movw %sp, %bp
    orw $1, 6(%bp)
    popw %bp
    iret

    .balign 4
previous_vector:
    .long 0
duplications:
    .word 0
commit_calls:
    .word 0
duplication_fails:
    .byte 0

# void pretendOldDos(): the handler in front of DOS.
    .globl pretendOldDos
pretendOldDos:
    pushw %ds
    pushw %es
    pushal
    movw $0x3521, %ax
    int $0x21
    movw %bx, %cs:previous_vector
    movw %es, %cs:previous_vector + 2
    movw %cs, %ax
    movw %ax, %ds
    movw $handler, %dx
    movw $0x2521, %ax
    int $0x21
    popal
    popw %es
    popw %ds
    retl

# void endPretendedOldDos(): DOS as it was.
    .globl endPretendedOldDos
endPretendedOldDos:
    pushw %ds
    pushal
    movw %cs:previous_vector, %dx
    movw %cs:previous_vector + 2, %ds
    movw $0x2521, %ax
    int $0x21
    popal
    popw %ds
    retl

# void failDuplications(): from now on AH=45h fails.
    .globl failDuplications
failDuplications:
    movb $1, %cs:duplication_fails
    retl

# unsigned oldDosDuplications(), oldDosCommitCalls(): the counts so far.
    .globl oldDosDuplications
oldDosDuplications:
    movzwl %cs:duplications, %eax
    retl
    .globl oldDosCommitCalls
oldDosCommitCalls:
    movzwl %cs:commit_calls, %eax
    retl

    .section .note.GNU-stack, "", @progbits
