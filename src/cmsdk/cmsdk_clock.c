/* The counting clock and the wake-up of cmsdk_clock.h over the CMSDK APB
 * dual timer. Timer 1 counts down freely, wrapping from 0 to 0xFFFFFFFF,
 * and is never written after its start: the clock is its count and
 * nothing else, so it keeps the timer's rate exactly. Timer 2 is written
 * only to wake the core. */
#include "cmsdk_clock.h"

/* Each timer's registers, timer 1 at 0x00 and timer 2 at 0x20. */
#define TIMER_REG(timer, offset) \
    (*(volatile uint32_t *)(CMSDK_DUAL_TIMER_BASE + 0x20UL * ((timer) - 1U) + (offset)))
#define LOAD(t) TIMER_REG(t, 0x00U)
#define VALUE(t) TIMER_REG(t, 0x04U)
#define CONTROL(t) TIMER_REG(t, 0x08U)
#define INTCLR(t) TIMER_REG(t, 0x0CU)
#define RIS(t) TIMER_REG(t, 0x10U)

/* CONTROL: a 32-bit counter at the input over 16, its interrupt on; mode
 * bit (0x40) clear for free-running; one-shot to stop at 0. */
#define ONE_SHOT 0x01U
#define SIZE_32 0x02U
#define PRESCALE_16 0x04U
#define INTERRUPT_ON 0x20U
#define ENABLE 0x80U
#define FREE_RUNNING (ENABLE | INTERRUPT_ON | PRESCALE_16 | SIZE_32)

#define NVIC_ISER0 (*(volatile uint32_t *)0xE000E100UL)

/* One wrap of timer 1 is 2^32 counts: 274877 hundredths and 14171 counts. */
#define WRAP_HUNDREDTHS 274877U
#define WRAP_REST 14171U

/* The clock at timer 1's latest wrap (at its start: where a wrap would
 * have been), as hundredths and the counts past them (below a hundredth).
 * Written by the handler and at the start, read with interrupts masked. */
static volatile uint32_t wrapHundredths;
static volatile uint32_t wrapRest;

static void Advance(uint32_t *hundredths, uint32_t *rest) {
    *hundredths += WRAP_HUNDREDTHS;
    *rest += WRAP_REST;
    if (*rest >= CMSDK_COUNTS_PER_HUNDREDTH) {
        *rest -= CMSDK_COUNTS_PER_HUNDREDTH;
        *hundredths += 1U;
    }
}

static uint32_t MaskInterrupts(void) {
    uint32_t primask;
    __asm__ volatile("mrs %0, primask\n\tcpsid i" : "=r"(primask) : : "memory");
    return primask;
}

static void RestoreInterrupts(uint32_t primask) {
    __asm__ volatile("msr primask, %0" : : "r"(primask) : "memory");
}

/* The clock now, with interrupts masked: hundredths, and in *rest the
 * counts into the current one. A wrap the handler has not counted yet
 * shows as timer 1's raw interrupt: the value is then read again, after
 * the wrap for certain, and the wrap counted here. */
static uint32_t Reading(uint32_t *rest) {
    uint32_t hundredths = wrapHundredths;
    uint32_t counts = wrapRest;
    uint32_t value = VALUE(1U);
    if ((RIS(1U) & 1U) != 0U) {
        value = VALUE(1U);
        Advance(&hundredths, &counts);
    }
    {
        const uint32_t since = 0xFFFFFFFFU - value; /* counts since the wrap */
        counts += since % CMSDK_COUNTS_PER_HUNDREDTH; /* below two hundredths: fits */
        hundredths += since / CMSDK_COUNTS_PER_HUNDREDTH;
        if (counts >= CMSDK_COUNTS_PER_HUNDREDTH) {
            counts -= CMSDK_COUNTS_PER_HUNDREDTH;
            hundredths += 1U;
        }
    }
    *rest = counts;
    return hundredths;
}

void CmsdkClockStart(uint32_t counts) {
    /* Placed so that the count reads 0 now: the wrap that "was" lies
     * 0xFFFFFFFF - counts counts back. */
    const uint32_t back = 0xFFFFFFFFU - counts;
    const uint32_t whole = back / CMSDK_COUNTS_PER_HUNDREDTH;
    const uint32_t part = back % CMSDK_COUNTS_PER_HUNDREDTH;
    wrapHundredths = part == 0U ? 0U - whole : 0U - whole - 1U;
    wrapRest = part == 0U ? 0U : CMSDK_COUNTS_PER_HUNDREDTH - part;
    CONTROL(1U) = 0U;
    CONTROL(2U) = 0U;
    INTCLR(1U) = 1U;
    INTCLR(2U) = 1U;
    LOAD(1U) = counts;
    CONTROL(1U) = FREE_RUNNING;
    NVIC_ISER0 = 1UL << CMSDK_DUAL_TIMER_IRQ;
}

uint32_t CmsdkClockCount(void) {
    uint32_t rest;
    const uint32_t primask = MaskInterrupts();
    const uint32_t hundredths = Reading(&rest);
    RestoreInterrupts(primask);
    return hundredths;
}

uint32_t CmsdkClockCounts(uint32_t *hundredths) {
    uint32_t rest;
    const uint32_t primask = MaskInterrupts();
    *hundredths = Reading(&rest);
    RestoreInterrupts(primask);
    return rest;
}

int CmsdkSleepUntil(int32_t left, uint32_t end) {
    if (left == 0) {
        return 0;
    }
    CONTROL(2U) = 0U; /* a wake-up armed by an earlier pass is void */
    INTCLR(2U) = 1U;
    if (left > 0) {
        uint32_t rest;
        const uint32_t now = Reading(&rest);
        const uint32_t ahead = end - now;
        if (ahead == 0U || ahead > 0x7FFFFFFFU) {
            return 0; /* its hundredth has begun since the end was asked */
        }
        if (ahead < WRAP_HUNDREDTHS) {
            /* Counts to the hundredth's start: fewer than 2^32. The
             * instructions since the reading only make it later. */
            LOAD(2U) = ahead * CMSDK_COUNTS_PER_HUNDREDTH - rest;
            CONTROL(2U) = FREE_RUNNING | ONE_SHOT;
        }
    }
#ifdef CMSDK_SLEEP_SPIN
    /* For emulators whose halted core wakes late: wait for the interrupt
     * to pend instead of halting. */
    while ((*(volatile uint32_t *)0xE000E200UL & (1UL << CMSDK_DUAL_TIMER_IRQ)) == 0U) {
    }
#else
    __asm__ volatile("dsb\n\twfi" : : : "memory");
#endif
    return 1;
}

void CmsdkDualTimerHandler(void) {
    if ((RIS(1U) & 1U) != 0U) {
        uint32_t hundredths = wrapHundredths;
        uint32_t rest = wrapRest;
        INTCLR(1U) = 1U;
        Advance(&hundredths, &rest);
        wrapHundredths = hundredths;
        wrapRest = rest;
    }
    if ((RIS(2U) & 1U) != 0U) {
        INTCLR(2U) = 1U;
        CONTROL(2U) = 0U;
    }
}
