/*
 * A firmware that sleeps until its next end, on an Arm CMSDK dual timer
 * (QEMU's mps2-an385, Arm's MPS2 boards), with the port in src/cmsdk: a
 * blink every half second, a report every three seconds and a watchdog
 * kick ten seconds after the last one. The core halts between ends and
 * wakes once per distinct end point, at the start of its hundredth.
 *
 * Build it with the library for Cortex-M3 and its board's start-up, e.g.
 * as scripts/check-bare-metal does:
 *   arm-none-eabi-gcc -mcpu=cortex-m3 -mthumb -Os -nostartfiles -T <board.ld> \
 *     -I include -I src/cmsdk examples/cmsdk_sleeping_firmware.c src/cmsdk/cmsdk_clock.c \
 *     <build>/src/libdelaygate.a -lgcc
 */
#include <stdint.h>

#include "cmsdk_clock.h"
/* On a counting clock every timer is one of days, which the header's
 * inline check never answers: calling the library at once saves it. */
#define DELAYGATE_NO_INLINE 1
#include "delaygate/delaygate.h"

extern uint32_t __StackTop;
int main(void);

void Reset(void);
void Reset(void) {
    (void)main();
    for (;;) {
    }
}

static void Fault(void) {
    for (;;) {
    }
}

/* The vector table: the dual timer's interrupt is the port's. */
__attribute__((section(".vectors"), used)) static void (*const vectors[16 + CMSDK_DUAL_TIMER_IRQ + 1])(void) = {
    (void (*)(void))&__StackTop, Reset, Fault, Fault, Fault, Fault, Fault, 0, 0, 0, 0,
    Fault, Fault, 0, Fault, Fault,
    [16 + CMSDK_DUAL_TIMER_IRQ] = CmsdkDualTimerHandler,
};

/* The library's bare-metal base is the application's ReadClock; with a
 * counting clock installed it is never read. */
ClockReading ReadClock(void) {
    const ClockReading midnight = {0, 0, 0, 0};
    return midnight;
}

volatile uint32_t blinks, reports, kicks; /* what the firmware would do */

int main(void) {
    enum { BLINK, REPORT, WATCHDOG, TIMERS };
    static DelaygateTimer timers[TIMERS];
    /* The watchdog kick, a one-shot re-armed from its own end, is a period. */
    static const int32_t periods[TIMERS] = {50, 300, 1000};
    CmsdkClockStart(0xFFFFFFFFU);
    (void)DelaygateUseCountClock(CmsdkClockCount);
    for (;;) {
        int32_t ended[TIMERS];
        uint32_t end = 0;
        int32_t left;
        /* Masked from the pass to the halt: an end that comes meanwhile
         * pends its interrupt, which ends the halt at once. */
        __asm__ volatile("cpsid i" : : : "memory");
        /* One reading: every period polled at it, and the next end's count. */
        left = DelaygateTimersPass(timers, periods, TIMERS, ended, &end);
        if (ended[BLINK] == 0) {
            blinks = blinks + 1U;
        }
        if (ended[REPORT] == 0) {
            reports = reports + 1U;
        }
        if (ended[WATCHDOG] == 0) {
            kicks = kicks + 1U;
        }
        (void)CmsdkSleepUntil(left, end);
        __asm__ volatile("cpsie i" : : : "memory"); /* the wake-up's interrupt runs here */
    }
}
