/* The vector table and reset handler of the board test on QEMU's microbit
 * machine (nRF51, Cortex-M0): copies .data from flash, clears .bss, opens
 * the semihosting handles, runs main and exits through semihosting. Faults
 * stop the run the same way, so that a crash cannot hang it. */
#include <stdint.h>
#include <stdlib.h>

extern uint32_t __StackTop;
extern uint32_t __data_load__;
extern uint32_t __data_start__;
extern uint32_t __data_end__;
extern uint32_t __bss_start__;
extern uint32_t __bss_end__;
extern int main(void);
extern void PendSVHandler(void);
extern void initialise_monitor_handles(void);

void ResetHandler(void) {
    const uint32_t* from = &__data_load__;
    uint32_t* to;
    for (to = &__data_start__; to < &__data_end__;) {
        *to++ = *from++;
    }
    for (to = &__bss_start__; to < &__bss_end__;) {
        *to++ = 0;
    }
    initialise_monitor_handles();
    exit(main());
}

static void FaultHandler(void) { exit(99); }

__attribute__((section(".vectors"), used)) static void (*const vectors[16])(void) = {
    (void (*)(void))&__StackTop, ResetHandler, FaultHandler, FaultHandler,
    0, 0, 0, 0, 0, 0, 0, FaultHandler, 0, 0, PendSVHandler, FaultHandler,
};
