; SPDX-License-Identifier: GPL-2.0-or-later
; BLKMOVE.COM: a resident program that has the BIOS move a block of extended
; memory (INT 15h AH=87h) on every timer tick, as disk caches and RAM disks do.
; A BIOS that moves through protected mode comes back with 64 KB segment
; limits, so a program that relies on 4 GB limits loses them about 18 times a
; second. It counts the moves in the word behind its mark "BLKMOVE MOVES:",
; by which a test finds it in memory, and keeps the last answer in AH after it.
        cpu 386
        org 100h
start:  jmp near install
        db 'BLKMOVE MOVES:'
moves:  dw 0
last_answer: db 0
previous_int08: dd 0
busy:   db 0
        align 8
; Dummy and table descriptors (the BIOS fills them), 16 bytes from 1 MB to
; 1 MB + 64 KB, then the BIOS's own code and stack descriptors.
descriptors:
        times 16 db 0
        dw 0FFFFh, 0000h
        db 10h, 93h, 0, 0
        dw 0FFFFh, 0000h
        db 11h, 93h, 0, 0
        times 16 db 0

tick:   pushf
        call far [cs:previous_int08]    ; the BIOS's tick first: it ends the interrupt
        cmp byte [cs:busy], 0
        jne .done
        mov byte [cs:busy], 1
        push ax
        push cx
        push si
        push es
        push cs
        pop es
        mov si, descriptors
        mov cx, 8                       ; words
        mov ah, 87h
        int 15h
        mov [cs:last_answer], ah
        inc word [cs:moves]
        pop es
        pop si
        pop cx
        pop ax
        mov byte [cs:busy], 0
.done:  iret
resident_end:

install:
        mov ax, 3508h
        int 21h
        mov [previous_int08], bx
        mov [previous_int08 + 2], es
        mov ax, 2508h
        mov dx, tick
        int 21h
        mov dx, (resident_end - start + 100h + 15) / 16
        mov ax, 3100h
        int 21h
