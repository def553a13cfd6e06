/* The board layer for Cortex-M cores under QEMU: output and exit through
 * semihosting (newlib's rdimon), interrupts masked through PRIMASK. */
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
