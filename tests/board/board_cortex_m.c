/* The board layer for Cortex-M cores under QEMU: output and exit through
 * semihosting (newlib's rdimon), interrupts masked through PRIMASK, and
 * PendSV as the interrupt a test pends. */
#include <stdint.h>
#include <stdlib.h>

#include "board.h"

void BoardStart(void) {}

void BoardFinish(int status) { exit(status); }

int BoardInterruptsMasked(void) {
    uint32_t primask;
    __asm__ __volatile__("mrs %0, primask" : "=r"(primask));
    return (int)(primask & 1U);
}

void BoardSetInterruptsMasked(int masked) {
    if (masked) {
        __asm__ __volatile__("cpsid i" : : : "memory");
    } else {
        __asm__ __volatile__("cpsie i" : : : "memory");
    }
}

#define ICSR (*(volatile uint32_t*)0xE000ED04UL)
#define ICSR_PENDSVSET (1UL << 28)

void BoardPendInterrupt(void) {
    ICSR = ICSR_PENDSVSET;
    /* Taken here unless masked. */
    __asm__ __volatile__("dsb\n\tisb\n\tnop\n\tnop" : : : "memory");
}

void PendSVHandler(void) { BoardOnInterrupt(); }
