/* The delay slot table on a microcontroller under an emulator (Cortex-M3
 * and Cortex-M0 under QEMU, ATmega328P under simavr), with a clock that
 * the program sets: one line per group of behaviours and a final verdict.
 * board.h gives what differs between the boards. Written for 16-bit int
 * too: every time value is uint32_t. */
#include <setjmp.h>
#include <stdint.h>
#include <stdio.h>

#include <delaygate/delaygate.h>

#include "board.h"
#include "../model/differential.h"

#define DAY 8640000UL

static uint32_t now; /* hundredths since midnight */
static uint32_t later;
static int movePending; /* the reading after the next one gives `later` */

/* The application's clock, as a bare-metal program supplies it. */
ClockReading ReadClock(void) {
    ClockReading reading;
    const uint32_t read = now;
    if (movePending) {
        now = later;
        movePending = 0;
    }
    reading.hours = (uint8_t)(read / 360000);
    reading.minutes = (uint8_t)(read / 6000 % 60);
    reading.seconds = (uint8_t)(read / 100 % 60);
    reading.hundredths = (uint8_t)(read % 100);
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

/* One format string for every check: on AVR each string costs RAM. */
#define CHECK_EQ(actual, expected)                                                     \
    do {                                                                               \
        const long got_ = (long)(actual);                                              \
        const long want_ = (long)(expected);                                           \
        if (got_ != want_) {                                                           \
            printf("  line %d: got %ld, expected %ld\n", __LINE__, got_, want_);       \
            ++groupFailures;                                                           \
        }                                                                              \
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
    CHECK_EQ(PollAt(t, 5, 100), -1);
    CHECK_EQ(PollAt(t + 99, 5, 100), -1);
    CHECK_EQ(PollAt(t + 100, 5, 100), 0);
}

static void Rearm(void) {
    const uint32_t t = At(10, 0, 2, 0);
    CHECK_EQ(PollAt(t, 5, 100), -1); /* idle after its end: arms again */
    CHECK_EQ(PollAt(t + 50, 5, 7), -1); /* a later delay does not move it */
    CHECK_EQ(PollAt(t + 100, 5, 100), 0);
}

static void Cancel(void) {
    const uint32_t t = At(11, 0, 0, 0);
    CHECK_EQ(PollAt(t, 6, 500), -1);
    CHECK_EQ(PollAt(t + 1, 6, 0), 0);
    CHECK_EQ(DelaygateRemaining(6), 0);
    CHECK_EQ(PollAt(t + 2, 6, 500), -1);
    CHECK_EQ(PollAt(t + 501, 6, 500), -1);
    CHECK_EQ(PollAt(t + 502, 6, 500), 0);
}

static void SlotBounds(void) {
    const uint32_t t = At(12, 0, 0, 0);
    CHECK_EQ(PollAt(t, -1, 10), 0);
    CHECK_EQ(PollAt(t, 100, 10), 0);
    CHECK_EQ(PollAt(t, 0, 10), -1);
    CHECK_EQ(PollAt(t, 99, 10), -1);
    CHECK_EQ(PollAt(t + 10, 0, 10), 0);
    CHECK_EQ(PollAt(t + 10, 99, 10), 0);
}

static void AcrossMidnight(void) {
    CHECK_EQ(PollAt(At(23, 59, 59, 50), 2, 100), -1);
    CHECK_EQ(PollAt(At(0, 0, 0, 5), 2, 100), -1);
    CHECK_EQ(PollAt(At(0, 0, 0, 49), 2, 100), -1);
    CHECK_EQ(PollAt(At(0, 0, 0, 50), 2, 100), 0);
}

static void Remaining(void) {
    const uint32_t t = At(13, 0, 0, 0);
    CHECK_EQ(PollAt(t, 3, 250), -1);
    now = t + 100;
    CHECK_EQ(DelaygateRemaining(3), 150);
    now = t + 250;
    CHECK_EQ(DelaygateRemaining(3), 0);
    CHECK_EQ(DelaygateRemaining(4), 0);
    CHECK_EQ(DelaygateRemaining(100), 0);
    CHECK_EQ(PollAt(t + 250, 3, 250), 0);
}

static void NextDue(void) {
    const uint32_t t = At(14, 0, 0, 0);
    CHECK_EQ(DelaygateNextDue(), -1);
    CHECK_EQ(PollAt(t, 10, 700), -1);
    CHECK_EQ(PollAt(t, 11, 300), -1);
    now = t + 100;
    CHECK_EQ(DelaygateNextDue(), 200);
    now = t + 300;
    CHECK_EQ(DelaygateNextDue(), 0);
    CHECK_EQ(PollAt(t + 300, 11, 300), 0);
    CHECK_EQ(DelaygateNextDue(), 400);
    CHECK_EQ(PollAt(t + 300, 10, 0), 0);
    CHECK_EQ(DelaygateNextDue(), -1);
}

static void Periodic(void) {
    const uint32_t t = At(23, 59, 59, 0);
    CHECK_EQ(PollAt(t, 7, 0), 0);
    now = t;
    CHECK_EQ(DelaygateEvery(7, 40), -1);
    now = t + 39;
    CHECK_EQ(DelaygateEvery(7, 40), -1);
    now = t + 41; /* one late: ends, re-armed on the phase at t + 80 */
    CHECK_EQ(DelaygateEvery(7, 40), 0);
    CHECK_EQ(DelaygateRemaining(7), 39);
    now = (t + 200) % DAY; /* past midnight, three periods late: one 0 */
    CHECK_EQ(DelaygateEvery(7, 40), 0);
    CHECK_EQ(DelaygateRemaining(7), 40);
    CHECK_EQ(DelaygateNextDue(), 40);
    CHECK_EQ(DelaygateEvery(7, 0), 0);
    CHECK_EQ(DelaygateNextDue(), -1);
}

/* The interrupt mask as it was before a poll is as it is after: a poll
 * that masks interrupts (ARMv6-M, AVR) must restore the mask, not clear
 * it, or a poll from a handler or a critical section would let interrupts
 * in. */
static void InterruptMaskKept(void) {
    const uint32_t t = At(15, 0, 0, 0);
    int masked;
    for (masked = 1; masked >= 0; --masked) {
        BoardSetInterruptsMasked(masked);
        now = t;
        CHECK_EQ(Delaygate(12, 50), -1);
        CHECK_EQ(BoardInterruptsMasked(), masked);
        CHECK_EQ(DelaygateEvery(13, 50), -1);
        CHECK_EQ(DelaygateRemaining(12), 50);
        CHECK_EQ(DelaygateNextDue(), 50);
        CHECK_EQ(Delaygate(12, 0), 0);
        CHECK_EQ(DelaygateEvery(13, 0), 0);
        CHECK_EQ(BoardInterruptsMasked(), masked);
    }
    BoardSetInterruptsMasked(0);
}

/* Timers the program owns, through the same code as the numbered slots:
 * delays, periods, queries, cancel, the At operations across midnight, and
 * the interrupt mask as it was. */
static DelaygateTimer ownTimers[3] = {DELAYGATE_TIMER_INIT, DELAYGATE_TIMER_INIT, DELAYGATE_TIMER_INIT};

/* Pause keeps the time left; a paused timer answers -1 until its resume,
 * across midnight, and the interrupt mask is kept as by a poll. */
static void PauseAndResume(void) {
    int masked;
    now = At(23, 59, 59, 0);
    CHECK_EQ(DelaygateTimerPoll(&ownTimers[2], 300), -1);
    CHECK_EQ(Delaygate(31, 300), -1);
    now = At(23, 59, 59, 50);
    DelaygateTimerPause(&ownTimers[2]);
    DelaygatePause(31);
    CHECK_EQ(DelaygateTimerPaused(&ownTimers[2]), -1);
    now = At(0, 0, 10, 0);
    CHECK_EQ(DelaygateTimerPoll(&ownTimers[2], 300), -1);
    CHECK_EQ(DelaygateRemaining(31), 250);
    CHECK_EQ(DelaygateNextDue(), -1);
    CHECK_EQ(DelaygateTimersNextDueAt(ownTimers, 3, (int32_t)now), -1);
    DelaygateTimerResumeAt(&ownTimers[2], (int32_t)At(23, 59, 59, 0));
    DelaygateResume(31);
    CHECK_EQ(DelaygateTimersNextDueAt(ownTimers, 3, (int32_t)At(23, 59, 59, 0)), 250);
    CHECK_EQ(DelaygateTimerPollAt(&ownTimers[2], 300, (int32_t)At(0, 0, 1, 50)), 0);
    CHECK_EQ(PollAt(At(0, 0, 12, 49), 31, 300), -1);
    CHECK_EQ(PollAt(At(0, 0, 12, 50), 31, 300), 0);
    for (masked = 1; masked >= 0; --masked) {
        BoardSetInterruptsMasked(masked);
        CHECK_EQ(DelaygateTimerEvery(&ownTimers[2], 50), -1);
        DelaygateTimerPause(&ownTimers[2]);
        DelaygateTimerResume(&ownTimers[2]);
        DelaygateTimerCancel(&ownTimers[2]);
        CHECK_EQ(BoardInterruptsMasked(), masked);
    }
}

static void OwnedTimers(void) {
    const uint32_t t = At(17, 0, 0, 0);
    DelaygateTimer local = DELAYGATE_TIMER_INIT;
    int masked;
    now = t;
    CHECK_EQ(DelaygateTimerPoll(&local, 100), -1);
    CHECK_EQ(DelaygateTimerEvery(&ownTimers[0], 40), -1);
    now = t + 99;
    CHECK_EQ(DelaygateTimerPoll(&local, 100), -1);
    CHECK_EQ(DelaygateTimerRemaining(&local), 1);
    CHECK_EQ(DelaygateNextDue(), -1); /* not in the numbered table */
    now = t + 100;
    CHECK_EQ(DelaygateTimerPoll(&local, 100), 0);
    CHECK_EQ(DelaygateTimerEvery(&ownTimers[0], 40), 0); /* ends at 40 and 80: one 0 */
    CHECK_EQ(DelaygateTimerRemaining(&ownTimers[0]), 20);
    DelaygateTimerCancel(&ownTimers[0]);
    CHECK_EQ(DelaygateTimerRemaining(&ownTimers[0]), 0);
    CHECK_EQ(DelaygateTimerPollAt(&ownTimers[1], 100, (int32_t)At(23, 59, 59, 90)), -1);
    CHECK_EQ(DelaygateTimerRemainingAt(&ownTimers[1], (int32_t)At(0, 0, 0, 89)), 1);
    CHECK_EQ(DelaygateTimerPollAt(&ownTimers[1], 100, (int32_t)At(0, 0, 0, 90)), 0);
    CHECK_EQ(DelaygateTimerPollAt(&ownTimers[1], 100, (int32_t)DAY), 0); /* misuse */
    CHECK_EQ(DelaygateTimerRemaining(&ownTimers[1]), 0);
    CHECK_EQ(DelaygateTimerPoll(DelaygateSlot(30), 50), -1);
    CHECK_EQ(DelaygateRemaining(30), 50); /* a slot as a timer */
    CHECK_EQ(Delaygate(30, 0), 0);
    for (masked = 1; masked >= 0; --masked) {
        BoardSetInterruptsMasked(masked);
        CHECK_EQ(DelaygateTimerEvery(&ownTimers[0], 50), -1);
        DelaygateTimerCancel(&ownTimers[0]);
        CHECK_EQ(BoardInterruptsMasked(), masked);
    }
    BoardSetInterruptsMasked(0);
}

/* What the board's interrupt does: one poll of a slot, counted. */
static volatile int32_t interruptPos;
static volatile int32_t interruptHsec;
static volatile int32_t interruptResult;
static volatile int interruptRuns;

void BoardOnInterrupt(void) {
    interruptResult = Delaygate(interruptPos, interruptHsec);
    ++interruptRuns;
}

#if defined(BOARD_INTERRUPTS_A_POLL)

static volatile int seamArmed;

/* The library's seam inside the timer word's masked compare-and-swap: the
 * word has been read and compared, the store is next. Armed, it pends the
 * interrupt there once. */
void BoardWordAccessSeam(void) {
    if (seamArmed) {
        seamArmed = 0;
        BoardPendInterrupt();
    }
}

/* The main loop reports an end, and an interrupt that polls the same slot
 * is pended between its compare and its store. Under the mask the
 * interrupt waits, and its poll comes after: it finds the slot moved on
 * (idle, or re-armed on its phase) and answers -1. Were the interrupt to
 * land in between, it would report the same end again. */
static void InterruptInsideAPoll(void) {
    const uint32_t t = At(16, 0, 0, 0);
    int periodic;
    for (periodic = 0; periodic <= 1; ++periodic) {
        int32_t (*poll)(int32_t, int32_t) = periodic ? DelaygateEvery : Delaygate;
        now = t;
        CHECK_EQ(poll(20, 100), -1);
        now = t + 100; /* due */
        interruptPos = 20;
        interruptHsec = 100;
        interruptResult = 99;
        interruptRuns = 0;
        seamArmed = 1;
        CHECK_EQ(poll(20, 100), 0);
        CHECK_EQ(seamArmed, 0); /* the seam was reached */
        CHECK_EQ(interruptRuns, 1);
        CHECK_EQ(interruptResult, -1);
        CHECK_EQ(DelaygateRemaining(20), 100);
        CHECK_EQ(Delaygate(20, 0), 0);
    }
}

#endif

#if defined(__AVR__)

/* AVR reads a 4-byte word one byte at a time. An interrupt that arms slot
 * 21 (deadline 0x123456: every byte of the word changes) is timed to every
 * cycle of a DelaygateRemaining call in turn. Under the mask each answer
 * is the slot before the interrupt (idle: 0) or after it (hsec left);
 * never a mix of the two words' bytes. */
static void InterruptDuringALoad(void) {
    const int32_t hsec = 5000;
    unsigned cycles;
    now = 0x123456UL - (uint32_t)hsec;
    interruptPos = 21;
    interruptHsec = hsec;
    for (cycles = 1; cycles < 400; ++cycles) {
        int32_t left;
        unsigned wait;
        Delaygate(21, 0);
        interruptRuns = 0;
        BoardInterruptAfter(cycles);
        left = DelaygateRemaining(21);
        for (wait = 0; interruptRuns == 0 && wait < 1000; ++wait) {
        }
        if (interruptRuns != 1 || (left != 0 && left != hsec)) {
            CHECK_EQ(interruptRuns, 1);
            printf("  interrupt after %u cycles:\n", cycles);
            CHECK_EQ(left, hsec);
            break;
        }
    }
    Delaygate(21, 0);
}

#endif

/* The clock for the differential run. */
static void SetForModel(int32_t day, uint32_t reading) {
    (void)day;
    now = reading;
    movePending = 0;
}

static void MoveForModel(uint32_t reading) {
    later = reading;
    movePending = 1;
}

/* Random sequences of every operation against the model of the documented
 * rules: the masked word operations checked against it too. */
static void AgreesWithTheModel(void) {
    static const DiffClock clock = {SetForModel, MoveForModel, 0, 0, 1, DelaygateLocalClock, 0, 0};
    static DiffFailure failure;
    uint32_t seed;
    for (seed = 1; seed <= 4; ++seed) {
        DiffSeeded seeded;
        DiffSource source;
        seeded.state = seed;
        source.take = DiffTakeSeeded;
        source.context = &seeded;
        if (DiffRun(&clock, source, 400, &failure) != 0) {
            const DiffStep *s =
                &failure.trail[(failure.trail_start + failure.trail_count - 1) % DIFF_TRAIL];
            printf("  seed %ld step %ld field %ld: library %ld, model %ld (op %ld target %ld "
                   "hsec %ld now %ld clock %ld)\n",
                   (long)seed, (long)failure.step, (long)failure.field, (long)failure.library,
                   (long)failure.model, (long)s->op, (long)s->target, (long)s->hsec, (long)s->now,
                   (long)s->clock);
            ++groupFailures;
            return;
        }
    }
}

/* A misuse handler that misuses the library itself is not called again
 * from inside itself. */
static int handlerCalls;
static int handlerDepth;
static int handlerDeepest;
static void MisusingHandler(int32_t what, int32_t pos, int32_t hsec) {
    (void)what;
    (void)pos;
    (void)hsec;
    ++handlerCalls;
    if (++handlerDepth > handlerDeepest) {
        handlerDeepest = handlerDepth;
    }
    Delaygate(100, 10);
    --handlerDepth;
}

static void MisuseInsideTheHandler(void) {
    const DelaygateMisuseHandler previous = DelaygateOnMisuse(MisusingHandler);
    handlerCalls = 0;
    handlerDeepest = 0;
    CHECK_EQ(Delaygate(-1, 10), 0);
    CHECK_EQ(Delaygate(100, 10), 0);
    DelaygateOnMisuse(previous);
    CHECK_EQ(handlerCalls, 2);
    CHECK_EQ(handlerDeepest, 1);
}

/* A handler that leaves by longjmp, as a C test framework's failure does:
 * every later misuse is told again, from the same depth, and from a deeper
 * one once the handler is installed again, as the rule for a handler left
 * by longjmp asks. */
static jmp_buf leaving;
static void LeavingHandler(int32_t what, int32_t pos, int32_t hsec) {
    (void)what;
    (void)pos;
    (void)hsec;
    ++handlerCalls;
    longjmp(leaving, 1);
}

static void MisuseDeeper(int depth) {
    volatile uint8_t scratch[16];
    uint8_t k = 0;
    for (k = 0; k < sizeof scratch; ++k) {
        scratch[k] = k;
    }
    if (depth > 0) {
        MisuseDeeper(depth - 1);
    } else {
        Delaygate(-1, 10);
    }
}

static void HandlerThatLeavesByLongjmp(void) {
    const DelaygateMisuseHandler previous = DelaygateOnMisuse(LeavingHandler);
    volatile int tries = 0;
    handlerCalls = 0;
    for (tries = 0; tries < 4; ++tries) {
        if (setjmp(leaving) == 0) {
            if (tries < 3) {
                Delaygate(-1, 10);
            } else {
                MisuseDeeper(3);
            }
        } else if (tries == 2) {
            DelaygateOnMisuse(LeavingHandler);
        }
    }
    DelaygateOnMisuse(previous);
    CHECK_EQ(handlerCalls, 4);
}

/* A sleeping loop's pass on a counting clock of the test's own, from just
 * before the count's wrap: both periods armed at one reading, each end
 * answered in its pass with the next end's count, and after a gap of 13
 * hours one end each, on its phase. Then, with the base's clock, the pass
 * as its polls and next-due at DelaygateNow(), with no count to give. */
static uint32_t boardCount;
static uint32_t BoardCount(void) { return boardCount; }

static void SleepingPass(void) {
    static DelaygateTimer timers[2];
    static const int32_t periods[2] = {50, 300};
    int32_t answers[2] = {7, 7};
    uint32_t end = 0;
    boardCount = 0xFFFFFFFFUL - 99UL;
    (void)DelaygateUseCountClock(BoardCount);
    CHECK_EQ(DelaygateTimersPass(timers, periods, 2, answers, &end), 50);
    CHECK_EQ(answers[0], -1);
    CHECK_EQ(answers[1], -1);
    CHECK_EQ(end - boardCount, 50);
    boardCount = end; /* 50 on, across the wrap */
    CHECK_EQ(DelaygateTimersPass(timers, periods, 2, answers, &end), 50);
    CHECK_EQ(answers[0], 0);
    CHECK_EQ(answers[1], -1);
    boardCount += 4680000UL; /* 13 hours */
    CHECK_EQ(DelaygateTimersPass(timers, periods, 2, answers, &end), 50);
    CHECK_EQ(answers[0], 0);
    CHECK_EQ(answers[1], 0);
    CHECK_EQ(DelaygateTimerRemaining(&timers[1]), 250); /* on its phase */
    CHECK_EQ(DelaygateTimersPass(0, periods, 2, answers, &end), 0); /* misuse */
    (void)DelaygateUseCountClock(0);
    DelaygateTimerCancel(&timers[0]);
    DelaygateTimerCancel(&timers[1]);
    now = At(17, 0, 0, 0);
    end = 7;
    CHECK_EQ(DelaygateTimersPass(timers, periods, 1, answers, &end), 50);
    CHECK_EQ(answers[0], -1);
    CHECK_EQ(end, 7);
    DelaygateTimerCancel(&timers[0]);
}

int main(void) {
    BoardStart();
    /* BOARD_PART splits the test in two programs where one does not fit
     * the flash (the ATmega328P's 32 KB): 1 runs every group but the
     * model's, 2 the model's alone. */
#if !defined(BOARD_PART) || BOARD_PART == 1
    Group("arming and running out", ArmAndRunOut);
    Group("re-arming", Rearm);
    Group("cancel", Cancel);
    Group("slot bounds", SlotBounds);
    Group("delay across midnight", AcrossMidnight);
    Group("DelaygateRemaining", Remaining);
    Group("DelaygateNextDue", NextDue);
    Group("DelaygateEvery", Periodic);
    Group("interrupt mask kept", InterruptMaskKept);
    Group("timers of the program's own", OwnedTimers);
    Group("a sleeping loop's pass", SleepingPass);
    Group("pause and resume", PauseAndResume);
    Group("misuse inside the handler", MisuseInsideTheHandler);
    Group("a handler that leaves by longjmp", HandlerThatLeavesByLongjmp);
#if defined(BOARD_INTERRUPTS_A_POLL)
    Group("interrupt inside a poll", InterruptInsideAPoll);
#endif
#if defined(__AVR__)
    Group("interrupt during a load", InterruptDuringALoad);
#endif
#endif
#if !defined(BOARD_PART) || BOARD_PART == 2
    Group("random sequences against the model", AgreesWithTheModel);
#endif
    printf("board test: %d passed, %d failed\n", passed, failed);
    BoardFinish(failed == 0 ? 0 : 1);
    return failed == 0 ? 0 : 1;
}
