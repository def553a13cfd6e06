/* The vector table of the board test: the initial stack pointer and the
 * reset handler, which enters the C library's start-up (newlib's rdimon
 * crt0: semihosting set-up, .bss cleared, main, exit). Faults stop the
 * run through semihosting so that a crash cannot hang it. */
#include <stdint.h>
#include <stdlib.h>

extern uint32_t __StackTop;
extern void _start(void);
extern void PendSVHandler(void);

void ResetHandler(void) { _start(); }

static void FaultHandler(void) {
    exit(99);
}

__attribute__((section(".vectors"), used)) static void (*const vectors[16])(void) = {
    (void (*)(void))&__StackTop, ResetHandler, FaultHandler, FaultHandler,
    FaultHandler, FaultHandler, FaultHandler, 0, 0, 0, 0, FaultHandler, FaultHandler, 0,
    PendSVHandler, FaultHandler,
};
