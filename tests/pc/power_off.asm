; SPDX-License-Identifier: GPL-2.0-or-later
; POWEROFF.COM: writes DOS's buffers to the disk, then switches the emulated PC
; off, so that a test can read the disk image: Bochs takes "Shutdown" at port
; 8900h, QEMU's isa-debug-exit device any byte at port F4h.
        cpu 386
        org 100h
        mov ah, 0Dh
        int 21h
        mov dx, 8900h
        mov si, shutdown
.next:  lodsb
        test al, al
        jz .qemu
        out dx, al
        jmp .next
.qemu:  xor al, al
        out 0F4h, al
        cli
.halt:  hlt
        jmp .halt
shutdown: db 'Shutdown', 0
