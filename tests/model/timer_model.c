/* The documented rules, one by one, in the plainest form that states them.
 * Where the header gives a number (half a day, a day, the longest delay)
 * it is written out here again on purpose: the model must not share the
 * library's constants, or a wrong constant would pass unseen. */
#include "timer_model.h"

#include <delaygate/delaygate.h> /* the misuse codes only */

/* The longest delay timed exactly, and the longest period: half a day. */
#define LONGEST 4320000L
/* The longest delay or period of the forms for days: 16 days. */
#define LONGEST_OF_DAYS 138240000L

static void Tell(Model *m, int32_t what, int32_t pos, int32_t value) {
    if (m->report_count < MODEL_MAX_REPORTS) {
        m->reports[m->report_count].what = what;
        m->reports[m->report_count].pos = pos;
        m->reports[m->report_count].value = value;
    }
    ++m->report_count;
    ++m->misuses;
}

/* One read of the time base, in the order the operation takes them. */
static uint32_t ReadBase(Model *m) {
    ModelClock *c = &m->clock;
    uint32_t r = 0;
    ++c->reads;
    if (c->failing) {
        return c->failure_keeps_second_start ? c->last_good - c->last_good % 100UL : c->last_good;
    }
    r = c->now;
    if (c->move_pending) {
        c->now = c->later;
        c->move_pending = 0;
    }
    c->last_good = r;
    return r;
}

/* One clock read for an operation on slot pos (-1 for an own timer): 1 with
 * *r, or 0 when a chosen clock answered outside the day, which is told. */
static int Read(Model *m, int32_t pos, uint32_t *r) {
    int32_t value = 0;
    if (m->clock.chosen != MODEL_CHOSEN) {
        *r = ReadBase(m);
        return 1;
    }
    value = m->clock.chosen_value;
    if (m->clock.chosen_move_pending) {
        m->clock.chosen_value = m->clock.chosen_later;
        m->clock.chosen_move_pending = 0;
    }
    if (value < 0 || (uint32_t)value >= MODEL_DAY) {
        Tell(m, DELAYGATE_MISUSE_CLOCK, pos, value);
        return 0;
    }
    *r = (uint32_t)value;
    return 1;
}

/* A reading given to an At form, or else a clock read. */
static int Take(Model *m, const uint32_t *given, int32_t pos, uint32_t *r) {
    if (given) {
        *r = *given;
        return 1;
    }
    return Read(m, pos, r);
}

/* The half-day rule: the reading is taken to belong to the day after the
 * one the deadline was armed in when the deadline lies more than half a
 * day ahead of it. */
static uint32_t Judged(uint32_t deadline, uint32_t reading) {
    if (deadline > reading && deadline - reading > MODEL_HALF_DAY) {
        return reading + MODEL_DAY;
    }
    return reading;
}

/* What is left runs to the deadline and on for the half days beyond it. */
static uint32_t LeftAt(const ModelTimer *t, uint32_t reading) {
    uint32_t judged = 0;
    if (!t->running) {
        return 0;
    }
    judged = Judged(t->deadline, reading);
    return t->deadline + t->beyond > judged ? t->deadline + t->beyond - judged : 0;
}

/* A timer set to end `ahead` hundredths after `reading`: a deadline at most
 * half a day ahead, and whole half days beyond it. */
static void RunFor(ModelTimer *t, uint32_t reading, uint32_t ahead) {
    t->beyond = 0;
    while (ahead > MODEL_HALF_DAY) {
        ahead -= MODEL_HALF_DAY;
        t->beyond += MODEL_HALF_DAY;
    }
    t->deadline = reading + ahead;
    t->running = 1;
    t->paused = 0;
}

/* A running timer's deadline reached at `judged` with half days beyond it
 * moves on by half days until it lies ahead or none is left; one that
 * lies ahead at a reading of the next day moves back into that day.
 * Answers 1 when the timer still runs, 0 when its end has come. */
static int WayGoesOn(ModelTimer *t, uint32_t judged) {
    while (t->deadline <= judged && t->beyond > 0) {
        t->deadline += MODEL_HALF_DAY;
        t->beyond -= MODEL_HALF_DAY;
    }
    if (t->deadline <= judged) {
        return 0;
    }
    if (judged >= MODEL_DAY) {
        t->deadline -= MODEL_DAY;
    }
    return 1;
}

/* The time left of a timer, reading the clock only when it runs: the time
 * kept while it is paused, 0 when idle or when the read fails. */
static int32_t Left(Model *m, const ModelTimer *t, int32_t pos) {
    uint32_t reading = 0;
    if (t->paused) {
        return (int32_t)t->kept;
    }
    return t->running && Read(m, pos, &reading) ? (int32_t)LeftAt(t, reading) : 0;
}

/* Slot pos (in the table), idle until a run first touches it. */
static ModelTimer *Slot(Model *m, int32_t pos) {
    static ModelTimer spare;
    int k = 0;
    for (k = 0; k < m->slot_count; ++k) {
        if (m->slots[k].pos == pos) {
            return &m->slots[k].timer;
        }
    }
    if (m->slot_count == MODEL_TRACKED_SLOTS) {
        m->overflow = 1; /* the run is wrong, not the library */
        spare.running = 0;
        spare.paused = 0;
        return &spare;
    }
    m->slots[m->slot_count].pos = pos;
    m->slots[m->slot_count].timer.running = 0;
    m->slots[m->slot_count].timer.paused = 0;
    m->slots[m->slot_count].timer.deadline = 0;
    m->slots[m->slot_count].timer.beyond = 0;
    m->slots[m->slot_count].timer.kept = 0;
    return &m->slots[m->slot_count++].timer;
}

/* The timer a reference names; never NULL: callers tell a NULL timer first. */
static ModelTimer *Find(Model *m, ModelTimerRef t) {
    return t.kind == MODEL_SLOT ? Slot(m, t.index) : &m->own[t.index];
}

static int InTable(int32_t pos) { return pos >= 0 && pos < (int32_t)MODEL_SLOTS; }

static int InDay(int32_t now) { return now >= 0 && (uint32_t)now < MODEL_DAY; }

/* A poll of timer t, telling misuse under slot number `pos`. With `given`
 * NULL it reads the clock: twice when it arms (the first reading arms, the
 * second judges), once otherwise. hsec 0 cancels, unless `strict` makes it
 * a delay or period of 0, which is misuse. */
static int32_t Poll(Model *m, ModelTimer *t, int32_t pos, int32_t hsec, int periodic,
                    const uint32_t *given, int strict) {
    uint32_t first = 0;
    uint32_t reading = 0;
    uint32_t judged = 0;
    if (hsec == 0 && !strict) {
        t->running = 0; /* cancel: no misuse, no clock; a paused timer too */
        t->paused = 0;
        return 0;
    }
    if (hsec <= 0 || hsec > LONGEST) {
        Tell(m, periodic ? DELAYGATE_MISUSE_PERIOD : DELAYGATE_MISUSE_DELAY, pos, hsec);
    }
    if (t->paused) {
        return -1; /* waits for its resume; nothing changes */
    }
    if (!t->running) {
        /* A delay that no reading would reach is never armed, nor a period
         * the half-day window cannot time; neither reads the clock. */
        if (hsec <= 0 || (periodic && hsec > LONGEST) || (uint32_t)hsec > MODEL_DAY) {
            return 0;
        }
        /* The first reading arms, the second judges; a refused read
         * changes nothing. */
        if (!Take(m, given, pos, &first) || !Take(m, given, pos, &reading)) {
            return 0;
        }
        t->deadline = first + (uint32_t)hsec;
        t->beyond = 0;
        judged = Judged(t->deadline, reading);
        if (t->deadline > judged) {
            t->running = 1;
            return -1;
        }
        if (!periodic) {
            return 0; /* armed and over at once: stays idle */
        }
        t->running = 1; /* a whole period passed between the readings: runs on */
    } else {
        if (!Take(m, given, pos, &reading)) {
            return 0;
        }
        judged = Judged(t->deadline, reading);
        if (t->deadline > judged) {
            return -1;
        }
        if (t->beyond > 0 && WayGoesOn(t, judged)) {
            return -1;
        }
        if (!periodic || hsec <= 0 || hsec > LONGEST) {
            t->running = 0;
            return 0;
        }
    }
    {
        /* The end of a period: the next deadline on the same phase is the
         * old one plus the fewest whole periods that put it ahead of the
         * reading; a reading of the next day moves it back into the day. */
        const uint32_t late = judged - t->deadline;
        const uint32_t periods = late / (uint32_t)hsec + 1;
        t->deadline += periods * (uint32_t)hsec;
        if (judged >= MODEL_DAY) {
            t->deadline -= MODEL_DAY;
        }
    }
    return 0;
}

void ModelReset(Model *m) {
    int32_t i = 0;
    m->slot_count = 0;
    m->overflow = 0;
    for (i = 0; i < MODEL_OWN_TIMERS; ++i) {
        m->own[i].running = 0;
        m->own[i].paused = 0;
        m->own[i].deadline = 0;
        m->own[i].beyond = 0;
        m->own[i].kept = 0;
    }
    m->report_count = 0;
}

int32_t ModelDelaygate(Model *m, int32_t pos, int32_t hsec) {
    if (!InTable(pos)) {
        Tell(m, DELAYGATE_MISUSE_SLOT, pos, hsec);
        return 0;
    }
    return Poll(m, Slot(m, pos), pos, hsec, 0, 0, 0);
}

int32_t ModelEvery(Model *m, int32_t pos, int32_t hsec) {
    if (!InTable(pos)) {
        Tell(m, DELAYGATE_MISUSE_SLOT, pos, hsec);
        return 0;
    }
    return Poll(m, Slot(m, pos), pos, hsec, 1, 0, 0);
}

int32_t ModelRemaining(Model *m, int32_t pos) {
    if (!InTable(pos)) {
        Tell(m, DELAYGATE_MISUSE_SLOT, pos, 0);
        return 0;
    }
    return Left(m, Slot(m, pos), pos);
}

int32_t ModelNextDue(Model *m) {
    int k = 0;
    int32_t least = -1;
    uint32_t reading = 0;
    for (k = 0; k < m->slot_count; ++k) {
        const ModelTimer *t = &m->slots[k].timer;
        if (t->running) {
            uint32_t left = 0;
            if (least < 0 && !Read(m, -1, &reading)) {
                return 0; /* once, and only if a slot runs; refused, 0 */
            }
            left = LeftAt(t, reading);
            if (least < 0 || (int32_t)left < least) {
                least = (int32_t)left;
            }
        }
    }
    return least;
}

int ModelSlot(Model *m, int32_t pos, ModelTimerRef *ref) {
    if (!InTable(pos)) {
        Tell(m, DELAYGATE_MISUSE_SLOT, pos, 0);
        ref->kind = MODEL_NULL;
        ref->index = 0;
        return 0;
    }
    ref->kind = MODEL_SLOT;
    ref->index = pos;
    return 1;
}

/* Misuse reports for a timer of the caller's name no slot, even when the
 * timer is a slot reached through DelaygateSlot. */
#define OWN (-1)

static int32_t OwnPoll(Model *m, ModelTimerRef t, int32_t hsec, int periodic) {
    if (t.kind == MODEL_NULL) {
        Tell(m, DELAYGATE_MISUSE_NULL_TIMER, OWN, hsec);
        return 0;
    }
    return Poll(m, Find(m, t), OWN, hsec, periodic, 0, 0);
}

int32_t ModelTimerPoll(Model *m, ModelTimerRef t, int32_t hsec) { return OwnPoll(m, t, hsec, 0); }

int32_t ModelTimerEvery(Model *m, ModelTimerRef t, int32_t hsec) { return OwnPoll(m, t, hsec, 1); }

int32_t ModelTimerRemaining(Model *m, ModelTimerRef t) {
    const ModelTimer *timer = 0;
    if (t.kind == MODEL_NULL) {
        Tell(m, DELAYGATE_MISUSE_NULL_TIMER, OWN, 0);
        return 0;
    }
    timer = Find(m, t);
    return Left(m, timer, OWN);
}

void ModelTimerCancel(Model *m, ModelTimerRef t) {
    ModelTimer *timer = 0;
    if (t.kind == MODEL_NULL) {
        Tell(m, DELAYGATE_MISUSE_NULL_TIMER, OWN, 0);
        return;
    }
    timer = Find(m, t);
    timer->running = 0;
    timer->paused = 0;
}

/* Pausing keeps the time left at the reading; only a running timer pauses,
 * and only it reads the clock. */
static void Pause(Model *m, ModelTimer *t, int32_t pos, const int32_t *given) {
    uint32_t reading = given ? (uint32_t)*given : 0;
    if (t->running && (given || Read(m, pos, &reading))) {
        t->kept = LeftAt(t, reading);
        t->running = 0;
        t->paused = 1;
    }
}

/* Resuming runs the timer again to the reading plus the time kept; more
 * than half a day kept runs as a delay of days. */
static void Resume(Model *m, ModelTimer *t, int32_t pos, const int32_t *given) {
    uint32_t reading = given ? (uint32_t)*given : 0;
    if (t->paused && (given || Read(m, pos, &reading))) {
        RunFor(t, reading, t->kept);
    }
}

/* The own-timer forms check the timer, then a given `now`. */
static ModelTimer *Checked(Model *m, ModelTimerRef t, const int32_t *given) {
    if (t.kind == MODEL_NULL) {
        Tell(m, DELAYGATE_MISUSE_NULL_TIMER, OWN, 0);
        return 0;
    }
    if (given && !InDay(*given)) {
        Tell(m, DELAYGATE_MISUSE_NOW, OWN, *given);
        return 0;
    }
    return Find(m, t);
}

void ModelTimerPause(Model *m, ModelTimerRef t, const int32_t *given) {
    ModelTimer *timer = Checked(m, t, given);
    if (timer) {
        Pause(m, timer, OWN, given);
    }
}

void ModelTimerResume(Model *m, ModelTimerRef t, const int32_t *given) {
    ModelTimer *timer = Checked(m, t, given);
    if (timer) {
        Resume(m, timer, OWN, given);
    }
}

int32_t ModelTimerPaused(Model *m, ModelTimerRef t) {
    const ModelTimer *timer = Checked(m, t, 0);
    return timer && timer->paused ? -1 : 0;
}

void ModelPause(Model *m, int32_t pos) {
    if (!InTable(pos)) {
        Tell(m, DELAYGATE_MISUSE_SLOT, pos, 0);
        return;
    }
    Pause(m, Slot(m, pos), pos, 0);
}

void ModelResume(Model *m, int32_t pos) {
    if (!InTable(pos)) {
        Tell(m, DELAYGATE_MISUSE_SLOT, pos, 0);
        return;
    }
    Resume(m, Slot(m, pos), pos, 0);
}

int32_t ModelNow(Model *m) {
    uint32_t reading = 0;
    return Read(m, -1, &reading) ? (int32_t)reading : -1;
}

int ModelUseClock(Model *m, int chosen, int32_t value) {
    const int before = m->clock.chosen;
    m->clock.chosen = chosen;
    m->clock.chosen_value = value;
    m->clock.chosen_move_pending = 0;
    return before;
}

void ModelChosenClockMoves(Model *m, int32_t later) {
    m->clock.chosen_later = later;
    m->clock.chosen_move_pending = 1;
}

int32_t ModelBaseClock(Model *m) { return (int32_t)ReadBase(m); }

static int32_t PollAt(Model *m, ModelTimerRef t, int32_t hsec, int32_t now, int periodic) {
    uint32_t given = 0;
    if (t.kind == MODEL_NULL) {
        Tell(m, DELAYGATE_MISUSE_NULL_TIMER, OWN, hsec);
        return 0;
    }
    if (!InDay(now)) {
        Tell(m, DELAYGATE_MISUSE_NOW, OWN, now);
        return 0;
    }
    given = (uint32_t)now;
    return Poll(m, Find(m, t), OWN, hsec, periodic, &given, 0);
}

int32_t ModelTimerPollAt(Model *m, ModelTimerRef t, int32_t hsec, int32_t now) {
    return PollAt(m, t, hsec, now, 0);
}

int32_t ModelTimerEveryAt(Model *m, ModelTimerRef t, int32_t hsec, int32_t now) {
    return PollAt(m, t, hsec, now, 1);
}

int32_t ModelTimerRemainingAt(Model *m, ModelTimerRef t, int32_t now) {
    const ModelTimer *timer = 0;
    if (t.kind == MODEL_NULL) {
        Tell(m, DELAYGATE_MISUSE_NULL_TIMER, OWN, 0);
        return 0;
    }
    if (!InDay(now)) {
        Tell(m, DELAYGATE_MISUSE_NOW, OWN, now);
        return 0;
    }
    timer = Find(m, t);
    return timer->paused ? (int32_t)timer->kept : (int32_t)LeftAt(timer, (uint32_t)now);
}

int32_t ModelTimersNextDueAt(Model *m, int32_t first, int32_t count, int32_t now) {
    int32_t least = -1;
    int32_t k = 0;
    if (first < 0 && count > 0) {
        Tell(m, DELAYGATE_MISUSE_NULL_TIMER, OWN, 0);
        return 0;
    }
    if (!InDay(now)) {
        Tell(m, DELAYGATE_MISUSE_NOW, OWN, now);
        return 0;
    }
    for (k = 0; k < count; ++k) {
        const ModelTimer *t = &m->own[first + k];
        if (t->running) {
            const int32_t left = (int32_t)LeftAt(t, (uint32_t)now);
            if (least < 0 || left < least) {
                least = left;
            }
        }
    }
    return least;
}

/* A status: running while the poll answers -1; over when it took the end
 * of a running timer (told misuse or not: an end is never answered as a
 * refusal); otherwise misuse when the call told any, and over when it told
 * none. */
static int32_t StatusPoll(Model *m, ModelTimer *t, int32_t pos, int32_t hsec, int32_t now,
                          int32_t how) {
    const int32_t before = m->misuses;
    const int was_running = t->running && !t->paused;
    const uint32_t deadline = t->deadline;
    const int periodic = (how & DELAYGATE_POLL_EVERY) != 0;
    const int strict = (how & DELAYGATE_POLL_NO_CANCEL) != 0;
    uint32_t given = 0;
    int32_t answer = 0;
    if (how & DELAYGATE_POLL_AT) {
        if (!InDay(now)) {
            Tell(m, DELAYGATE_MISUSE_NOW, pos, now);
            return DELAYGATE_STATUS_MISUSE;
        }
        given = (uint32_t)now;
        answer = Poll(m, t, pos, hsec, periodic, &given, strict);
    } else {
        answer = Poll(m, t, pos, hsec, periodic, 0, strict);
    }
    if (answer == -1) {
        return DELAYGATE_STATUS_RUNNING; /* a timer that runs on, misuse or not */
    }
    if (was_running && (!t->running || t->deadline != deadline)) {
        return DELAYGATE_STATUS_OVER; /* its end: left idle, or the next period */
    }
    return m->misuses != before ? DELAYGATE_STATUS_MISUSE : DELAYGATE_STATUS_OVER;
}

int32_t ModelStatus(Model *m, int32_t pos, int32_t hsec, int32_t now, int32_t how) {
    if (!InTable(pos)) {
        Tell(m, DELAYGATE_MISUSE_SLOT, pos, hsec);
        return DELAYGATE_STATUS_MISUSE;
    }
    return StatusPoll(m, Slot(m, pos), pos, hsec, now, how);
}

int32_t ModelTimerStatus(Model *m, ModelTimerRef t, int32_t hsec, int32_t now, int32_t how) {
    if (t.kind == MODEL_NULL) {
        Tell(m, DELAYGATE_MISUSE_NULL_TIMER, OWN, hsec);
        return DELAYGATE_STATUS_MISUSE;
    }
    return StatusPoll(m, Find(m, t), OWN, hsec, now, how);
}

int32_t ModelDayHundredths(int32_t hours, int32_t minutes, int32_t seconds, int32_t hundredths) {
    /* Wrap-around 32-bit arithmetic, done unsigned so that it is defined. */
    const uint32_t hour = 360000UL;
    const uint32_t minute = 6000UL;
    const uint32_t second = 100UL;
    const uint32_t sum = (uint32_t)hours * hour + (uint32_t)minutes * minute +
                         (uint32_t)seconds * second + (uint32_t)hundredths;
    return sum <= 0x7FFFFFFFUL ? (int32_t)sum : -(int32_t)(0xFFFFFFFFUL - sum) - 1;
}

int32_t ModelClockHundredths(uint8_t hours, uint8_t minutes, uint8_t seconds, uint8_t hundredths) {
    return (int32_t)((uint32_t)(hours % 24U) * 360000UL + (uint32_t)(minutes % 60U) * 6000UL +
                     (uint32_t)(seconds % 60U) * 100UL + (uint32_t)(hundredths % 100U));
}

/* A delay or period of days: over half a day, up to 16 days. Anything else
 * is the status form's. */
static int OfDays(int32_t hsec) { return hsec > LONGEST && hsec <= LONGEST_OF_DAYS; }

static int TakeOnce(Model *m, int given, int32_t now, int32_t pos, uint32_t *r) {
    if (given) {
        *r = (uint32_t)now;
        return 1;
    }
    return Read(m, pos, r);
}

/* The poll of a delay or period of days: the first reading arms, the
 * second judges, and nothing changes before both are good. Its end comes
 * at the deadline with no half day beyond; a period's next end is the old
 * end plus the fewest whole periods that put it ahead of the reading. */
static int32_t DaysPoll(Model *m, ModelTimer *t, int32_t pos, int32_t hsec, int32_t now,
                        int32_t how) {
    const int periodic = (how & DELAYGATE_POLL_EVERY) != 0;
    const int given = (how & DELAYGATE_POLL_AT) != 0;
    ModelTimer way = *t;
    uint32_t reading = 0;
    uint32_t judged = 0;
    int armed = 0;
    if (given && !InDay(now)) {
        Tell(m, DELAYGATE_MISUSE_NOW, pos, now);
        return DELAYGATE_STATUS_MISUSE;
    }
    if (t->paused) {
        return DELAYGATE_STATUS_RUNNING;
    }
    if (!TakeOnce(m, given, now, pos, &reading)) {
        return DELAYGATE_STATUS_MISUSE;
    }
    if (!t->running) {
        RunFor(&way, reading, (uint32_t)hsec);
        armed = 1;
        if (!TakeOnce(m, given, now, pos, &reading)) {
            return DELAYGATE_STATUS_MISUSE;
        }
    }
    judged = Judged(way.deadline, reading);
    if (way.deadline > judged || WayGoesOn(&way, judged)) {
        *t = way;
        return DELAYGATE_STATUS_RUNNING;
    }
    if (!periodic) {
        if (!armed) {
            t->running = 0;
        }
        return DELAYGATE_STATUS_OVER; /* the end; or over when armed, and idle */
    }
    {
        const uint32_t late = judged - way.deadline;
        uint32_t next = way.deadline + (late / (uint32_t)hsec + 1) * (uint32_t)hsec;
        uint32_t from = judged;
        if (judged >= MODEL_DAY) {
            next -= MODEL_DAY;
            from -= MODEL_DAY;
        }
        RunFor(t, from, next - from);
    }
    return DELAYGATE_STATUS_OVER;
}

int32_t ModelLong(Model *m, int32_t pos, int32_t hsec, int32_t now, int32_t how) {
    if (!InTable(pos)) {
        Tell(m, DELAYGATE_MISUSE_SLOT, pos, hsec);
        return DELAYGATE_STATUS_MISUSE;
    }
    if (!OfDays(hsec)) {
        return StatusPoll(m, Slot(m, pos), pos, hsec, now, how);
    }
    return DaysPoll(m, Slot(m, pos), pos, hsec, now, how);
}

int32_t ModelTimerLong(Model *m, ModelTimerRef t, int32_t hsec, int32_t now, int32_t how) {
    if (t.kind == MODEL_NULL) {
        Tell(m, DELAYGATE_MISUSE_NULL_TIMER, OWN, hsec);
        return DELAYGATE_STATUS_MISUSE;
    }
    if (!OfDays(hsec)) {
        return StatusPoll(m, Find(m, t), OWN, hsec, now, how);
    }
    return DaysPoll(m, Find(m, t), OWN, hsec, now, how);
}

int32_t ModelRunning(Model *m, int32_t pos) {
    if (!InTable(pos)) {
        Tell(m, DELAYGATE_MISUSE_SLOT, pos, 0);
        return 0;
    }
    return Slot(m, pos)->running ? -1 : 0;
}

int32_t ModelTimerRunning(Model *m, ModelTimerRef t) {
    const ModelTimer *timer = Checked(m, t, 0);
    return timer && timer->running ? -1 : 0;
}

int32_t ModelAfterHundredths(uint32_t milliseconds) {
    /* A reading is the hundredth it falls in: the call that arms may come
     * up to a hundredth after it. */
    return (int32_t)((milliseconds + 9UL) / 10UL + 1UL);
}
