/* A counting clock and a wake-up at the next end, for a Cortex-M firmware
 * on the Arm CMSDK APB dual timer (QEMU's mps2-an385, Arm's MPS2 boards):
 * timer 1 counts freely and is never reprogrammed, so the clock cannot
 * drift against the timer's own input; timer 2 is a one-shot that wakes
 * the core at the start of the hundredth the next end falls in. Any board
 * with one free-running counter and one one-shot compare fits the same
 * shape: only the register block and the input rate differ.
 *
 * Compiled into the firmware that uses it, not into the library. The
 * firmware puts CmsdkDualTimerHandler in its vector table at the dual
 * timer's interrupt (CMSDK_DUAL_TIMER_IRQ), enables that interrupt, calls
 * CmsdkClockStart, hands CmsdkClockCount to DelaygateUseCountClock and
 * sleeps with CmsdkSleepUntil:
 *
 *     for (;;) {
 *         uint32_t end = 0;
 *         int32_t left;
 *         __asm__ volatile("cpsid i");  // no wake-up lost between here and WFI
 *         ... poll the timers; re-arm any delay that just ended ...
 *         left = DelaygateTimersNextEnd(timers, n, &end);
 *         CmsdkSleepUntil(left, end);
 *         __asm__ volatile("cpsie i");  // the wake-up's interrupt runs here
 *     }
 */
#ifndef DELAYGATE_CMSDK_CLOCK_H
#define DELAYGATE_CMSDK_CLOCK_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The dual timer's registers, its interrupt, and the rate it counts at:
 * the board's 25 MHz divided by the timer's prescale of 16, so that a
 * hundredth is a whole 15625 counts and a 32-bit wrap 45.8 minutes. */
#define CMSDK_DUAL_TIMER_BASE 0x40002000UL
#define CMSDK_DUAL_TIMER_IRQ 10
#define CMSDK_COUNTS_PER_HUNDREDTH 15625U

/* Starts timer 1 counting freely from `counts` down, so that its first
 * wrap comes `counts` counts on (0xFFFFFFFF for a whole cycle: a test
 * starts it near a wrap), with its wrap interrupt on. The count starts at
 * 0. Call before DelaygateUseCountClock. */
void CmsdkClockStart(uint32_t counts);

/* The counting clock: hundredths since the start, wrapping at 2^32, never
 * going back, extended past timer 1's wraps. A DelaygateCountClock. Reads
 * with interrupts masked for a few instructions; any context. */
uint32_t CmsdkClockCount(void);

/* The clock now to the count: answers the counts into the current
 * hundredth (0 .. CMSDK_COUNTS_PER_HUNDREDTH - 1) and stores the hundredths
 * in *hundredths, one reading. For timestamps finer than a hundredth, and
 * for checking the clock against another counter. */
uint32_t CmsdkClockCounts(uint32_t *hundredths);

/* One sleep of the loop above, with interrupts masked: `left` and `end` as
 * DelaygateTimersNextEnd gave them. 0 (an end due) returns at once; -1
 * (nothing runs) sleeps until an interrupt; otherwise timer 2 is armed to
 * wake the core at the start of hundredth `end` of the clock, never before
 * it, and the core waits for it. An end more than one wrap of timer 1
 * away arms nothing: timer 1's wrap wakes the loop first, once every 45.8
 * minutes, and the next pass arms it again. Any interrupt ends the sleep.
 * Answers 1 when it waited, 0 when it returned at once. */
int CmsdkSleepUntil(int32_t left, uint32_t end);

/* The dual timer's interrupt handler: counts timer 1's wraps and clears
 * timer 2's wake-up. */
void CmsdkDualTimerHandler(void);

#ifdef __cplusplus
}
#endif

#endif
