/* The delay slot table on a Cortex-M3 under QEMU, with a clock that the
 * program sets: one line per group of behaviours, a final verdict, and
 * exit status 0 only when every check passed. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <delaygate/delay_slots.h>

enum { DAY = 8640000 };

static uint32_t now; /* hundredths since midnight */

/* The application's clock, as a bare-metal program supplies it. */
ClockReading ReadClock(void) {
    ClockReading reading;
    reading.hours = (uint8_t)(now / 360000);
    reading.minutes = (uint8_t)(now / 6000 % 60);
    reading.seconds = (uint8_t)(now / 100 % 60);
    reading.hundredths = (uint8_t)(now % 100);
    return reading;
}

static uint32_t At(uint32_t h, uint32_t m, uint32_t s, uint32_t hh) {
    return ((h * 60 + m) * 60 + s) * 100 + hh;
}

static int32_t PollAt(uint32_t t, int32_t pos, int32_t hsec) {
    now = t % DAY;
    return Delaygate(pos, hsec);
}

static int groupFailures;
static int passed;
static int failed;

#define CHECK(condition)                                        \
    do {                                                        \
        if (!(condition)) {                                     \
            printf("  failed at line %d: %s\n", __LINE__, #condition); \
            ++groupFailures;                                    \
        }                                                       \
    } while (0)

static void Group(const char* name, void (*run)(void)) {
    groupFailures = 0;
    run();
    printf("%s: %s\n", name, groupFailures == 0 ? "ok" : "FAILED");
    if (groupFailures == 0) {
        ++passed;
    } else {
        ++failed;
    }
}

static void ArmAndRunOut(void) {
    const uint32_t t = At(10, 0, 0, 0);
    CHECK(PollAt(t, 5, 100) == -1);
    CHECK(PollAt(t + 99, 5, 100) == -1);
    CHECK(PollAt(t + 100, 5, 100) == 0);
}

static void Rearm(void) {
    const uint32_t t = At(10, 0, 2, 0);
    CHECK(PollAt(t, 5, 100) == -1); /* idle after its end: arms again */
    CHECK(PollAt(t + 50, 5, 7) == -1); /* a later delay does not move it */
    CHECK(PollAt(t + 100, 5, 100) == 0);
}

static void Cancel(void) {
    const uint32_t t = At(11, 0, 0, 0);
    CHECK(PollAt(t, 6, 500) == -1);
    CHECK(PollAt(t + 1, 6, 0) == 0);
    CHECK(DelaygateRemaining(6) == 0);
    CHECK(PollAt(t + 2, 6, 500) == -1);
    CHECK(PollAt(t + 501, 6, 500) == -1);
    CHECK(PollAt(t + 502, 6, 500) == 0);
}

static void SlotBounds(void) {
    const uint32_t t = At(12, 0, 0, 0);
    CHECK(PollAt(t, -1, 10) == 0);
    CHECK(PollAt(t, 100, 10) == 0);
    CHECK(PollAt(t, 0, 10) == -1);
    CHECK(PollAt(t, 99, 10) == -1);
    CHECK(PollAt(t + 10, 0, 10) == 0);
    CHECK(PollAt(t + 10, 99, 10) == 0);
}

static void AcrossMidnight(void) {
    CHECK(PollAt(At(23, 59, 59, 50), 2, 100) == -1);
    CHECK(PollAt(At(0, 0, 0, 5), 2, 100) == -1);
    CHECK(PollAt(At(0, 0, 0, 49), 2, 100) == -1);
    CHECK(PollAt(At(0, 0, 0, 50), 2, 100) == 0);
}

static void Remaining(void) {
    const uint32_t t = At(13, 0, 0, 0);
    CHECK(PollAt(t, 3, 250) == -1);
    now = t + 100;
    CHECK(DelaygateRemaining(3) == 150);
    now = t + 250;
    CHECK(DelaygateRemaining(3) == 0);
    CHECK(DelaygateRemaining(4) == 0);
    CHECK(DelaygateRemaining(100) == 0);
    CHECK(PollAt(t + 250, 3, 250) == 0);
}

static void NextDue(void) {
    const uint32_t t = At(14, 0, 0, 0);
    CHECK(DelaygateNextDue() == -1);
    CHECK(PollAt(t, 10, 700) == -1);
    CHECK(PollAt(t, 11, 300) == -1);
    now = t + 100;
    CHECK(DelaygateNextDue() == 200);
    now = t + 300;
    CHECK(DelaygateNextDue() == 0);
    CHECK(PollAt(t + 300, 11, 300) == 0);
    CHECK(DelaygateNextDue() == 400);
    CHECK(PollAt(t + 300, 10, 0) == 0);
    CHECK(DelaygateNextDue() == -1);
}

static void Periodic(void) {
    const uint32_t t = At(23, 59, 59, 0);
    CHECK(PollAt(t, 7, 0) == 0);
    now = t;
    CHECK(DelaygateEvery(7, 40) == -1);
    now = t + 39;
    CHECK(DelaygateEvery(7, 40) == -1);
    now = t + 41; /* one late: ends, re-armed on the phase at t + 80 */
    CHECK(DelaygateEvery(7, 40) == 0);
    CHECK(DelaygateRemaining(7) == 39);
    now = (t + 200) % DAY; /* past midnight, three periods late: one 0 */
    CHECK(DelaygateEvery(7, 40) == 0);
    CHECK(DelaygateRemaining(7) == 40);
    CHECK(DelaygateNextDue() == 40);
    CHECK(DelaygateEvery(7, 0) == 0);
    CHECK(DelaygateNextDue() == -1);
}

int main(void) {
    Group("arming and running out", ArmAndRunOut);
    Group("re-arming", Rearm);
    Group("cancel", Cancel);
    Group("slot bounds", SlotBounds);
    Group("delay across midnight", AcrossMidnight);
    Group("DelaygateRemaining", Remaining);
    Group("DelaygateNextDue", NextDue);
    Group("DelaygateEvery", Periodic);
    printf("board test: %d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
