/*
 * ReadClock for a bare-metal build (DELAYGATE_PLATFORM_CLOCK=OFF), over the
 * calendar real-time clock of an STM32F4-class microcontroller. Shown as an
 * example to adapt: the addresses and fields are that family's, taken from
 * its reference manual; another chip's RTC needs its own.
 *
 * The RTC keeps the time in BCD in RTC_TR and counts the sub-second down
 * in RTC_SSR from the synchronous prescaler PREDIV_S (RTC_PRER). With
 * PREDIV_S = 255 a tick is 1/256 s, finer than the hundredth delaygate
 * needs. Reading RTC_SSR locks the shadow registers until RTC_DR is read,
 * so the three registers belong to one instant.
 */
#include <stdint.h>

#include <delaygate/delaygate.h>

#define RTC_BASE 0x40002800u
#define RTC_TR (*(volatile const uint32_t*)(RTC_BASE + 0x00u))
#define RTC_DR (*(volatile const uint32_t*)(RTC_BASE + 0x04u))
#define RTC_PRER (*(volatile const uint32_t*)(RTC_BASE + 0x10u))
#define RTC_SSR (*(volatile const uint32_t*)(RTC_BASE + 0x28u))

static uint8_t FromBcd(uint32_t tens, uint32_t units) { return (uint8_t)(tens * 10u + units); }

ClockReading ReadClock(void) {
    const uint32_t subsecond = RTC_SSR & 0xFFFFu; /* first: locks TR and DR */
    const uint32_t time = RTC_TR;
    const uint32_t predivS = RTC_PRER & 0x7FFFu;
    ClockReading reading;
    (void)RTC_DR; /* unlocks the shadow registers */
    reading.hours = FromBcd((time >> 20) & 0x3u, (time >> 16) & 0xFu); /* 24-hour format */
    reading.minutes = FromBcd((time >> 12) & 0x7u, (time >> 8) & 0xFu);
    reading.seconds = FromBcd((time >> 4) & 0x7u, time & 0xFu);
    /* The counter runs down from PREDIV_S to 0 within each second. */
    reading.hundredths = (uint8_t)((predivS - subsecond) * 100u / (predivS + 1u));
    return reading;
}
