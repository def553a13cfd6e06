/* The differential driver: one random step at a time, the same call on
 * the library and on the model, then every timer's state compared. */
#include "differential.h"

#include <delaygate/delaygate.h>

#include "timer_model.h"

#define DAY ((uint32_t)8640000UL)
#define INT32_MIN_VALUE (-2147483647L - 1)
#define INT32_MAX_VALUE 2147483647L

/* ---- Misuse as the library tells it ---- */

static ModelReport told[MODEL_MAX_REPORTS];
static int toldCount;

static void Record(int32_t what, int32_t pos, int32_t hsec) {
    if (toldCount < MODEL_MAX_REPORTS) {
        told[toldCount].what = what;
        told[toldCount].pos = pos;
        told[toldCount].value = hsec;
    }
    ++toldCount;
}

/* ---- Choices ---- */

int DiffTakeSeeded(void *seeded, uint32_t *value) {
    DiffSeeded *s = (DiffSeeded *)seeded;
    uint32_t x = s->state != 0 ? s->state : 0x9E3779B9UL;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    s->state = x;
    *value = x;
    return 1;
}

int DiffTakeBytes(void *bytes, uint32_t *value) {
    DiffBytes *b = (DiffBytes *)bytes;
    uint32_t v = 0;
    int k = 0;
    if (b->at >= b->size) {
        return 0;
    }
    for (k = 0; k < 4 && b->at < b->size; ++k) {
        v = v << 8 | b->data[b->at++];
    }
    *value = v;
    return 1;
}

typedef struct Run {
    const DiffClock *clock;
    DiffSource source;
    int dry; /* the source ran out */
    Model model;
    int32_t day;
    DelaygateTimer own[MODEL_OWN_TIMERS];
    DelaygateTimer *slotBase;
    DiffStep step;
    DiffFailure *failure;
    /* A run on a counting clock: installed at its start, it stays the
     * clock the library reads, so that every reading is the count's. (A
     * switch to another clock with a date would move ends by the two
     * clocks' difference, which the model cannot know for the time base.) */
    int counting;
} Run;

static Model *ModelOf(Run *run) { return &run->model; }

static uint32_t Below(Run *run, uint32_t n) {
    uint32_t v = 0;
    if (!run->dry && !run->source.take(run->source.context, &v)) {
        run->dry = 1;
    }
    return n != 0 ? v % n : v;
}

/* Slot numbers: a few in the table, first and last among them, and a few
 * outside it. */
static int32_t ChooseSlot(Run *run, int allowBad) {
    const int32_t good[4] = {0, 1, 2, (int32_t)MODEL_SLOTS - 1};
    const int32_t bad[5] = {-1, (int32_t)MODEL_SLOTS, 150, INT32_MIN_VALUE, INT32_MAX_VALUE};
    if (allowBad && Below(run, 8) == 0) {
        return bad[Below(run, 5)];
    }
    return good[Below(run, 4)] % (int32_t)MODEL_SLOTS;
}

/* Delays and periods: short ones that end within a few steps, every edge
 * of the half-day and one-day limits, and misuse. */
static int32_t ChooseHsec(Run *run) {
    static const int32_t edges[] = {0, 1, 2, 4319999L, 4320000L, 4320001L, 8639999L, 8640000L,
                                    8640001L, -1, -100, INT32_MIN_VALUE, INT32_MAX_VALUE};
    const uint32_t kind = Below(run, 16);
    if (kind < 9) {
        return (int32_t)(1 + Below(run, 500));
    }
    if (kind < 12) {
        return (int32_t)(1 + Below(run, 4320000UL));
    }
    return edges[Below(run, sizeof edges / sizeof edges[0])];
}

/* Delays and periods for the forms of days: a quarter as for the other
 * polls, most from half a day to three days (so that some end within a
 * run), some up to the longest, and the edges of the longest. */
static int32_t ChooseDaysHsec(Run *run) {
    static const int32_t edges[] = {4320001L, 8640000L, 17280000L, 138239999L, 138240000L,
                                    138240001L};
    const uint32_t kind = Below(run, 16);
    if (kind < 4) {
        return ChooseHsec(run);
    }
    if (kind < 12) {
        return (int32_t)(4320001UL + Below(run, 3UL * DAY));
    }
    if (kind < 14) {
        return (int32_t)(4320001UL + Below(run, 138240000UL - 4320000UL));
    }
    return edges[Below(run, sizeof edges / sizeof edges[0])];
}

/* The reading of the clock the library reads now, read from the model
 * without a read: a counting clock's time of day where one is chosen, else
 * the time base's. */
static uint32_t ClockNow(const Run *run) {
    return run->model.clock.chosen == MODEL_COUNTING ? run->model.clock.count_instant % DAY
                                                     : run->model.clock.now;
}

/* A `now` for the At operations: mostly the clock's reading, sometimes
 * another time of the day, sometimes one outside it. */
static int32_t ChooseNow(Run *run) {
    static const int32_t bad[] = {-1, (int32_t)DAY, (int32_t)DAY + 1, INT32_MAX_VALUE,
                                  INT32_MIN_VALUE};
    const uint32_t kind = Below(run, 10);
    if (kind < 6) {
        return (int32_t)ClockNow(run);
    }
    if (kind < 9) {
        return (int32_t)Below(run, DAY);
    }
    return bad[Below(run, sizeof bad / sizeof bad[0])];
}

/* A timer for the timer operations: the driver's own, a slot reached
 * through DelaygateSlot (a number out of range gives NULL, told), or NULL. */
static void ChooseTimer(Run *run, DelaygateTimer **timer, ModelTimerRef *ref) {
    const uint32_t kind = Below(run, 10);
    if (kind < 6) {
        const int32_t k = (int32_t)Below(run, MODEL_OWN_TIMERS);
        *timer = &run->own[k];
        ref->kind = MODEL_OWN;
        ref->index = k;
        run->step.target = -1001 - k;
    } else if (kind < 9) {
        const int32_t pos = ChooseSlot(run, 1);
        *timer = DelaygateSlot(pos);
        ModelSlot(ModelOf(run), pos, ref);
        run->step.target = pos;
    } else {
        *timer = 0;
        ref->kind = MODEL_NULL;
        ref->index = 0;
        run->step.target = -999;
    }
}

/* ---- Comparison ---- */

static int Differ(Run *run, int32_t field, int32_t library, int32_t model) {
    if (library == model) {
        return 0;
    }
    run->failure->field = field;
    run->failure->library = library;
    run->failure->model = model;
    return 1;
}

static int ReportsDiffer(Run *run) {
    const Model *m = &run->model;
    int k = 0;
    if (Differ(run, 1, toldCount, m->report_count)) {
        return 1;
    }
    for (k = 0; k < toldCount && k < MODEL_MAX_REPORTS; ++k) {
        if (Differ(run, 2 + 3 * k, told[k].what, m->reports[k].what) ||
            Differ(run, 3 + 3 * k, told[k].pos, m->reports[k].pos) ||
            Differ(run, 4 + 3 * k, told[k].value, m->reports[k].value)) {
            return 1;
        }
    }
    return 0;
}

static void Begin(Run *run, int32_t op) {
    run->step.op = op;
    run->step.target = 0;
    run->step.hsec = 0;
    run->step.now = 0;
    run->step.how = 0;
    run->step.clock = run->model.clock.now;
    toldCount = 0;
    run->model.report_count = 0;
}

/* ---- The clock ---- */

static void SetClock(Run *run, uint32_t reading) {
    run->model.clock.now = reading;
    run->model.clock.day = run->day;
    run->model.clock.move_pending = 0;
    run->model.clock.failing = 0;
    run->clock->set(run->day, reading);
}

/* The counting clock's count, as DelaygateUseCountClock takes it: after
 * a move is set, the next read still answers the count, and then it moves
 * on. Each read keeps the half of its cycle it found the count in. */
static uint32_t driverCount;
static uint32_t driverCountLaterBy;
static int driverCountMoves;
static uint32_t driverCountReadHalf;
static uint32_t DriverCount(void) {
    const uint32_t count = driverCount;
    driverCountReadHalf = count >> 31;
    if (driverCountMoves) {
        driverCount += driverCountLaterBy;
        driverCountMoves = 0;
    }
    return count;
}

/* Moves the clock: small and large steps forward, gaps of days, to just
 * before midnight, back (on a clock that may go back), a move between the
 * two readings of the next poll (of the count, in a counting run; never
 * back past midnight on a clock that does not go back), or a failure.
 * Answers 1 when the count has left the half of its cycle that its latest
 * read found it in: the header asks for a read in each half, which the
 * run then takes on both sides (a step moves the count by less than half
 * the cycle, so no half goes unread). */
static int StepClock(Run *run) {
    const uint32_t now = run->model.clock.now;
    const uint32_t kind = Below(run, 16);
    uint32_t forward = 0;
    if (kind == 0 && run->clock->fail) {
        run->model.clock.failing = 1;
        run->step.op = DIFF_CLOCK_FAIL;
        run->clock->fail();
        return 0;
    }
    if (kind == 1 && run->clock->may_step_back) {
        const uint32_t back = Below(run, 4) == 0 ? 1 + Below(run, DAY - 1) : 1 + Below(run, 1000);
        if (back > now) {
            --run->day;
        }
        SetClock(run, (now + DAY - back) % DAY);
        return 0;
    }
    if (kind == 2 && run->counting) {
        const uint32_t by = 1 + Below(run, 300);
        driverCountLaterBy = by;
        driverCountMoves = 1;
        ModelCountMovesAfterNextRead(&run->model, by);
        return 0;
    }
    if (kind == 2 && run->clock->move_after_next_read && (run->clock->may_step_back || now + 300 < DAY)) {
        const uint32_t later = (now + 1 + Below(run, 300)) % DAY;
        run->model.clock.later = later;
        run->model.clock.move_pending = 1;
        run->clock->move_after_next_read(later);
        return 0;
    }
    if (kind < 9) {
        forward = Below(run, 300);
    } else if (kind < 11) {
        forward = Below(run, 720000UL); /* up to two hours */
    } else if (kind < 12) {
        forward = Below(run, DAY / 2 + 1); /* up to twelve hours: a delay of days' polls */
    } else if (kind < 14) {
        const uint32_t target = DAY - 1 - Below(run, 300);
        forward = target >= now ? target - now : target + DAY - now;
    } else if (kind < 15) {
        forward = DAY / 2 + Below(run, DAY / 2); /* half a day to a day */
    } else if (Below(run, 4) != 0) {
        forward = DAY + Below(run, 3 * DAY); /* a gap of days */
    } else {
        forward = 14 * DAY + Below(run, 6 * DAY); /* two weeks and more: past the longest */
    }
    run->day += (int32_t)((now + forward) / DAY);
    SetClock(run, (now + forward) % DAY);
    driverCount += forward; /* the counting clock moves on with it, and may wrap */
    ModelCountMoves(&run->model, forward);
    return run->counting && driverCount >> 31 != driverCountReadHalf;
}

/* ---- The clock the library is given ---- */

static int32_t driverClockValue;
static int32_t driverClockLater;
static int driverClockMoves;

/* The application's clock, as DelaygateUseClock takes it: a value the run
 * chose, in the day or not, and after a move the next value, read by read
 * as the model's chosen clock moves. */
static int32_t DriverClock(void) {
    const int32_t value = driverClockValue;
    if (driverClockMoves) {
        driverClockValue = driverClockLater;
        driverClockMoves = 0;
    }
    return value;
}

/* What DelaygateUseClock answered, in the model's terms. */
static int ClockKind(const Run *run, DelaygateClock clock) {
    if (clock == 0) {
        return MODEL_NONE;
    }
    if (clock == DriverClock) {
        return MODEL_CHOSEN;
    }
    return clock == run->clock->base_clock ? MODEL_BASE_CLOCK : -1;
}

/* Chooses a clock: one frozen at the present reading or another of the
 * day, one that reads outside the day, the time base's public clock, or
 * none (the time base); in a counting run, the counting clock again. A
 * clock of the run's own may answer another value after its next read, in
 * the day or outside it, so that a poll's two readings may differ, either
 * one of them bad. */
static int32_t UseClock(Run *run) {
    static const int32_t bad[] = {-1, (int32_t)DAY, INT32_MAX_VALUE, INT32_MIN_VALUE};
    const uint32_t kind = Below(run, 8);
    int chosen = MODEL_NONE;
    DelaygateClock clock = 0;
    int32_t value = 0;
    if (kind < 4) {
        chosen = MODEL_CHOSEN;
        clock = DriverClock;
        value = kind < 2 ? (int32_t)run->model.clock.now
                : kind < 3 ? (int32_t)Below(run, DAY)
                           : bad[Below(run, sizeof bad / sizeof bad[0])];
    } else if (kind < 5 && run->clock->base_clock) {
        chosen = MODEL_BASE_CLOCK;
        clock = run->clock->base_clock;
    }
    if (run->counting) {
        /* Installed again, it starts its date from the count again. */
        const DelaygateCountClock replaced = DelaygateUseCountClock(DriverCount);
        run->step.target = MODEL_COUNTING;
        return Differ(run, 0, replaced == DriverCount ? MODEL_COUNTING : MODEL_NONE,
                      ModelUseClock(&run->model, MODEL_COUNTING, 0) == MODEL_COUNTING ? MODEL_COUNTING
                                                                                    : MODEL_NONE);
    }
    run->step.target = chosen;
    run->step.hsec = value;
    driverClockValue = value;
    driverClockMoves = 0;
    if (Differ(run, 0, ClockKind(run, DelaygateUseClock(clock)),
               ModelUseClock(&run->model, chosen, value))) {
        return 1;
    }
    if (chosen == MODEL_CHOSEN && Below(run, 2) == 0) {
        const int32_t later = Below(run, 3) == 0 ? bad[Below(run, sizeof bad / sizeof bad[0])]
                                                 : (int32_t)Below(run, DAY);
        run->step.now = later;
        driverClockLater = later;
        driverClockMoves = 1;
        ModelChosenClockMoves(&run->model, later);
    }
    return 0;
}

/* ---- One step ---- */

static int32_t LibraryTimerOp(int32_t op, DelaygateTimer *t, int32_t hsec, int32_t now) {
    switch (op) {
    case DIFF_TIMER_POLL:
        return DelaygateTimerPoll(t, hsec);
    case DIFF_TIMER_EVERY:
        return DelaygateTimerEvery(t, hsec);
    case DIFF_TIMER_REMAINING:
        return DelaygateTimerRemaining(t);
    case DIFF_TIMER_CANCEL:
        DelaygateTimerCancel(t);
        return 0;
    case DIFF_TIMER_POLL_AT:
        return DelaygateTimerPollAt(t, hsec, now);
    case DIFF_TIMER_EVERY_AT:
        return DelaygateTimerEveryAt(t, hsec, now);
    case DIFF_TIMER_PAUSE:
        DelaygateTimerPause(t);
        return 0;
    case DIFF_TIMER_PAUSE_AT:
        DelaygateTimerPauseAt(t, now);
        return 0;
    case DIFF_TIMER_RESUME:
        DelaygateTimerResume(t);
        return 0;
    case DIFF_TIMER_RESUME_AT:
        DelaygateTimerResumeAt(t, now);
        return 0;
    case DIFF_TIMER_PAUSED:
        return DelaygateTimerPaused(t);
    case DIFF_TIMER_RUNNING:
        return DelaygateTimerRunning(t);
    default:
        return DelaygateTimerRemainingAt(t, now);
    }
}

/* A DELAYGATE_POLL_ sum for the status forms; now and then with bits that
 * mean nothing, which must change nothing. */
static int32_t ChooseHow(Run *run) {
    const uint32_t how = Below(run, 8);
    return (int32_t)(Below(run, 8) == 0 ? how | (Below(run, 0) & ~7UL) : how);
}

static int32_t ModelTimerOp(Model *m, int32_t op, ModelTimerRef t, int32_t hsec, int32_t now) {
    switch (op) {
    case DIFF_TIMER_POLL:
        return ModelTimerPoll(m, t, hsec);
    case DIFF_TIMER_EVERY:
        return ModelTimerEvery(m, t, hsec);
    case DIFF_TIMER_REMAINING:
        return ModelTimerRemaining(m, t);
    case DIFF_TIMER_CANCEL:
        ModelTimerCancel(m, t);
        return 0;
    case DIFF_TIMER_POLL_AT:
        return ModelTimerPollAt(m, t, hsec, now);
    case DIFF_TIMER_EVERY_AT:
        return ModelTimerEveryAt(m, t, hsec, now);
    case DIFF_TIMER_PAUSE:
        ModelTimerPause(m, t, 0);
        return 0;
    case DIFF_TIMER_PAUSE_AT:
        ModelTimerPause(m, t, &now);
        return 0;
    case DIFF_TIMER_RESUME:
        ModelTimerResume(m, t, 0);
        return 0;
    case DIFF_TIMER_RESUME_AT:
        ModelTimerResume(m, t, &now);
        return 0;
    case DIFF_TIMER_PAUSED:
        return ModelTimerPaused(m, t);
    case DIFF_TIMER_RUNNING:
        return ModelTimerRunning(m, t);
    default:
        return ModelTimerRemainingAt(m, t, now);
    }
}

/* One operation on both sides; 1 if they disagree. */
static int Step(Run *run) {
    Model *m = &run->model;
    /* A quarter of the steps move the clock, so that delays end. */
    const int32_t op =
        Below(run, 4) == 0 ? (int32_t)DIFF_CLOCK_STEP : (int32_t)Below(run, DIFF_CLOCK_STEP);
    int32_t got = 0;
    int32_t want = 0;
    /* The count a NextEnd form stores: one neither side would store. */
    uint32_t gotEnd = 0xA5A5A5A5U;
    uint32_t wantEnd = 0xA5A5A5A5U;
    Begin(run, op);
    switch (op) {
    case DIFF_DELAYGATE:
    case DIFF_EVERY:
        run->step.target = ChooseSlot(run, 1);
        run->step.hsec = ChooseHsec(run);
        if (op == DIFF_DELAYGATE) {
            got = Delaygate(run->step.target, run->step.hsec);
            want = ModelDelaygate(m, run->step.target, run->step.hsec);
        } else {
            got = DelaygateEvery(run->step.target, run->step.hsec);
            want = ModelEvery(m, run->step.target, run->step.hsec);
        }
        break;
    case DIFF_REMAINING:
        run->step.target = ChooseSlot(run, 1);
        got = DelaygateRemaining(run->step.target);
        want = ModelRemaining(m, run->step.target);
        break;
    case DIFF_NEXT_DUE:
        got = DelaygateNextDue();
        want = ModelNextDue(m);
        break;
    case DIFF_NEXT_DUE_AT:
        run->step.now = ChooseNow(run);
        got = DelaygateNextDueAt(run->step.now);
        want = ModelNextDueAt(m, run->step.now);
        break;
    case DIFF_SLOT: {
        ModelTimerRef ref;
        DelaygateTimer *slot = 0;
        run->step.target = ChooseSlot(run, 1);
        slot = DelaygateSlot(run->step.target);
        want = ModelSlot(m, run->step.target, &ref) ? run->step.target : -1;
        got = slot ? (int32_t)(slot - run->slotBase) : -1;
        break;
    }
    case DIFF_NOW:
        got = DelaygateNow();
        want = ModelNow(m);
        break;
    case DIFF_DAY_HUNDREDTHS: {
        const int32_t h = (int32_t)Below(run, 0);
        const int32_t mi = (int32_t)(Below(run, 200) - 50);
        const int32_t s = (int32_t)Below(run, 130);
        const int32_t hh = (int32_t)Below(run, 300);
        run->step.hsec = h;
        got = DayHundredths(h, mi, s, hh);
        want = ModelDayHundredths(h, mi, s, hh);
        break;
    }
    case DIFF_CLOCK_HUNDREDTHS: {
        ClockReading reading;
        const uint32_t bits = Below(run, 0);
        reading.hours = (uint8_t)(bits >> 24);
        reading.minutes = (uint8_t)(bits >> 16);
        reading.seconds = (uint8_t)(bits >> 8);
        reading.hundredths = (uint8_t)bits;
        run->step.hsec = (int32_t)(bits & 0x7FFFFFFFUL);
        got = ClockHundredths(reading);
        want = ModelClockHundredths(reading.hours, reading.minutes, reading.seconds,
                                    reading.hundredths);
        break;
    }
    case DIFF_STATUS:
        run->step.target = ChooseSlot(run, 1);
        run->step.hsec = ChooseHsec(run);
        run->step.now = ChooseNow(run);
        run->step.how = ChooseHow(run);
        got = DelaygateStatus(run->step.target, run->step.hsec, run->step.now, run->step.how);
        want = ModelStatus(m, run->step.target, run->step.hsec, run->step.now, run->step.how);
        break;
    case DIFF_TIMER_STATUS: {
        DelaygateTimer *timer = 0;
        ModelTimerRef ref;
        ChooseTimer(run, &timer, &ref);
        run->step.hsec = ChooseHsec(run);
        run->step.now = ChooseNow(run);
        run->step.how = ChooseHow(run);
        got = DelaygateTimerStatus(timer, run->step.hsec, run->step.now, run->step.how);
        want = ModelTimerStatus(m, ref, run->step.hsec, run->step.now, run->step.how);
        break;
    }
    case DIFF_LONG:
        run->step.target = ChooseSlot(run, 1);
        run->step.hsec = ChooseDaysHsec(run);
        run->step.now = ChooseNow(run);
        run->step.how = ChooseHow(run);
        got = DelaygateLong(run->step.target, run->step.hsec, run->step.now, run->step.how);
        want = ModelLong(m, run->step.target, run->step.hsec, run->step.now, run->step.how);
        break;
    case DIFF_TIMER_LONG: {
        DelaygateTimer *timer = 0;
        ModelTimerRef ref;
        ChooseTimer(run, &timer, &ref);
        run->step.hsec = ChooseDaysHsec(run);
        run->step.now = ChooseNow(run);
        run->step.how = ChooseHow(run);
        got = DelaygateTimerLong(timer, run->step.hsec, run->step.now, run->step.how);
        want = ModelTimerLong(m, ref, run->step.hsec, run->step.now, run->step.how);
        break;
    }
    case DIFF_RUNNING:
        run->step.target = ChooseSlot(run, 1);
        got = DelaygateRunning(run->step.target);
        want = ModelRunning(m, run->step.target);
        break;
    case DIFF_USE_CLOCK:
        if (UseClock(run)) {
            return 1;
        }
        break;
    case DIFF_BASE_CLOCK:
        if (run->clock->base_clock) {
            got = run->clock->base_clock();
            want = ModelBaseClock(m);
        }
        break;
    case DIFF_PAUSE:
    case DIFF_RESUME:
        run->step.target = ChooseSlot(run, 1);
        if (op == DIFF_PAUSE) {
            DelaygatePause(run->step.target);
            ModelPause(m, run->step.target);
        } else {
            DelaygateResume(run->step.target);
            ModelResume(m, run->step.target);
        }
        break;
    case DIFF_TIMERS_NEXT_DUE_AT:
    case DIFF_TIMERS_NEXT_END: {
        /* A run of the driver's own timers, none (count 0 or less), or a
         * NULL array with any count. */
        const int32_t first = (int32_t)Below(run, MODEL_OWN_TIMERS);
        const int null = Below(run, 8) == 0;
        const int32_t count = (int32_t)Below(run, (uint32_t)(MODEL_OWN_TIMERS - first) + 2) - 1;
        run->step.target = null ? -999 : -1001 - first;
        run->step.hsec = count;
        if (op == DIFF_TIMERS_NEXT_END) {
            got = DelaygateTimersNextEnd(null ? 0 : &run->own[first], count, &gotEnd);
            want = ModelTimersNextEnd(m, null ? -1 : first, count, &wantEnd);
            break;
        }
        run->step.now = ChooseNow(run);
        got = DelaygateTimersNextDueAt(null ? 0 : &run->own[first], count, run->step.now);
        want = ModelTimersNextDueAt(m, null ? -1 : first, count, run->step.now);
        break;
    }
    case DIFF_TIMERS_PASS: {
#if defined(DIFF_WITHOUT_PASS)
        break; /* a program with no room for it: the clock stands still */
#else
        /* As the NextEnd form's run of timers, each with a period of its
         * own; now and then no periods, or nowhere for the answers. */
        const int32_t first = (int32_t)Below(run, MODEL_OWN_TIMERS);
        const int null = Below(run, 8) == 0;
        const int32_t count = (int32_t)Below(run, (uint32_t)(MODEL_OWN_TIMERS - first) + 2) - 1;
        const uint32_t arrays = Below(run, 8);
        int32_t periods[MODEL_OWN_TIMERS] = {0};
        int32_t gotAnswers[MODEL_OWN_TIMERS] = {7, 7, 7};
        int32_t wantAnswers[MODEL_OWN_TIMERS] = {7, 7, 7};
        int32_t k = 0;
        for (k = 0; k < count; ++k) {
            periods[k] = ChooseHsec(run);
        }
        run->step.target = null ? -999 : -1001 - first;
        run->step.hsec = count > 0 ? periods[0] : count;
        got = DelaygateTimersPass(null ? 0 : &run->own[first], arrays == 0 ? 0 : periods, count,
                                  arrays == 1 ? 0 : gotAnswers, &gotEnd);
        want = ModelTimersPass(m, null ? -1 : first, count, arrays == 0 ? 0 : periods,
                               arrays == 1 ? 0 : wantAnswers, &wantEnd);
        for (k = 0; k < MODEL_OWN_TIMERS; ++k) {
            if (Differ(run, -3 - k, gotAnswers[k], wantAnswers[k])) {
                return 1;
            }
        }
        break;
#endif
    }
    case DIFF_NEXT_END:
        got = DelaygateNextEnd(&gotEnd);
        want = ModelNextEnd(m, &wantEnd);
        break;
    case DIFF_CLOCK_STEP:
        if (StepClock(run)) {
            got = DelaygateNow();
            want = ModelNow(m);
        }
        run->step.now = (int32_t)run->model.clock.now;
        break;
    default: { /* the timer operations */
        DelaygateTimer *timer = 0;
        ModelTimerRef ref;
        ChooseTimer(run, &timer, &ref);
        run->step.hsec = ChooseHsec(run);
        run->step.now = ChooseNow(run);
        got = LibraryTimerOp(op, timer, run->step.hsec, run->step.now);
        want = ModelTimerOp(m, op, ref, run->step.hsec, run->step.now);
        break;
    }
    }
    /* A run that touched more slots than the model follows is the
     * driver's fault: say so as a disagreement of its own. */
    return Differ(run, 0, got, want) || Differ(run, -2, (int32_t)gotEnd, (int32_t)wantEnd) ||
           ReportsDiffer(run) || Differ(run, -1, m->overflow, 0);
}

/* After each step: every timer the run uses has the time left the model
 * says, judged at the clock's reading (which reads no clock). */
static int StateDiffers(Run *run) {
    const int32_t slots[4] = {0, 1, 2, (int32_t)MODEL_SLOTS - 1};
    const int32_t now = (int32_t)ClockNow(run);
    int32_t k = 0;
    Begin(run, DIFF_CHECK_TIMER);
    run->step.now = now;
    for (k = 0; k < MODEL_OWN_TIMERS + 4; ++k) {
        ModelTimerRef ref;
        DelaygateTimer *timer = 0;
        if (k < MODEL_OWN_TIMERS) {
            timer = &run->own[k];
            ref.kind = MODEL_OWN;
            ref.index = k;
            run->step.target = -1001 - k;
        } else {
            const int32_t pos = slots[k - MODEL_OWN_TIMERS] % (int32_t)MODEL_SLOTS;
            timer = run->slotBase + pos;
            ref.kind = MODEL_SLOT;
            ref.index = pos;
            run->step.target = pos;
        }
        if (Differ(run, 0, DelaygateTimerRemainingAt(timer, now),
                   ModelTimerRemainingAt(&run->model, ref, now)) ||
            ReportsDiffer(run)) {
            return 1;
        }
    }
    return 0;
}

/* Keeps the step just made in the failure's ring of recent steps. */
static void Trail(Run *run) {
    DiffFailure *f = run->failure;
    if (f->trail_count < DIFF_TRAIL) {
        f->trail[(f->trail_start + f->trail_count) % DIFF_TRAIL] = run->step;
        ++f->trail_count;
    } else {
        f->trail[f->trail_start] = run->step;
        f->trail_start = (f->trail_start + 1) % DIFF_TRAIL;
    }
}

int DiffRun(const DiffClock *clock, DiffSource source, int32_t steps, DiffFailure *failure) {
    static Run run; /* static: too large for a small chip's stack */
    const DelaygateMisuseHandler previous = DelaygateOnMisuse(Record);
    int32_t i = 0;
    int failed = 0;
    run.clock = clock;
    run.source = source;
    run.dry = 0;
    run.failure = failure;
    run.day = 0;
    failure->trail_start = 0;
    failure->trail_count = 0;
    failure->step = -1;
    for (i = 0; i < MODEL_OWN_TIMERS; ++i) {
        DelaygateTimerCancel(&run.own[i]);
    }
    for (i = 0; i < (int32_t)MODEL_SLOTS; ++i) {
        Delaygate(i, 0);
    }
    run.slotBase = DelaygateSlot(0);
    (void)DelaygateUseClock(0);
    ModelReset(&run.model);
    run.model.clock.chosen = MODEL_NONE;
    run.model.clock.failure_keeps_second_start = clock->failure_keeps_second_start;
    run.model.clock.keeps_date = clock->keeps_date;
    run.model.clock.counts = clock->counts;
    run.model.clock.reads = 0;
    /* The counting clock starts anywhere, now and then just before its
     * wrap at 2^32, which a gap of days then crosses. */
    driverCount = Below(&run, 4) == 0 ? 0xFFFFFFFFUL - Below(&run, 3 * DAY) : Below(&run, 0xFFFFFFFFUL);
    run.model.clock.count = driverCount;
    run.model.clock.count_instant = 0;
    run.model.clock.count_move_pending = 0;
    driverCountMoves = 0;
    run.counting = Below(&run, 3) == 0;
    SetClock(&run, Below(&run, DAY));
    /* One good read on both sides, so that both know the latest reading
     * (and a clock chosen later is dated from it on both). */
    (void)DelaygateNow();
    (void)ModelNow(&run.model);
    if (run.counting) {
        (void)DelaygateUseCountClock(DriverCount);
        (void)ModelUseClock(&run.model, MODEL_COUNTING, 0);
        (void)DelaygateNow();
        (void)ModelNow(&run.model);
    }
    for (i = 0; i < steps && !failed; ++i) {
        failure->step = i;
        failed = Step(&run);
        Trail(&run);
        if (!failed) {
            failed = StateDiffers(&run);
            if (failed) {
                Trail(&run);
            }
        }
        if (run.dry) {
            break;
        }
    }
    DelaygateOnMisuse(previous);
    (void)DelaygateUseClock(0); /* the time base, as the run found it */
    for (i = 0; i < (int32_t)MODEL_SLOTS; ++i) {
        Delaygate(i, 0); /* the table as the run found it: idle */
    }
    return failed;
}
