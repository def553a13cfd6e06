/* Start-up of the board test on QEMU's RISC-V virt machine: stack, global
 * pointer, .bss cleared, then main; its status goes to BoardFinish. */
    .section .text.start, "ax"
    .globl _start
_start:
    .option push
    .option norelax
    la gp, __global_pointer$
    .option pop
    la sp, __stack_top
    la t0, __bss_start
    la t1, __bss_end
1:
    bgeu t0, t1, 2f
    sw zero, 0(t0)
    addi t0, t0, 4
    j 1b
2:
    call main
    call BoardFinish
3:
    j 3b
