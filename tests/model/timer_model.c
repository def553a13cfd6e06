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
/* Readings with a day are counted around a cycle of 32 days. */
#define CYCLE_DAYS 32L
#define CYCLE ((uint32_t)276480000UL)

static void Tell(Model *m, int32_t what, int32_t pos, int32_t value) {
    if (m->report_count < MODEL_MAX_REPORTS) {
        m->reports[m->report_count].what = what;
        m->reports[m->report_count].pos = pos;
        m->reports[m->report_count].value = value;
    }
    ++m->report_count;
    ++m->misuses;
}

/* One read of the time base, in the order the operation takes them: the
 * time of day, and in *day the day it falls on. */
static uint32_t ReadBaseOn(Model *m, int32_t *day) {
    ModelClock *c = &m->clock;
    uint32_t r = 0;
    ++c->reads;
    if (c->failing) {
        *day = c->last_good_day;
        return c->failure_keeps_second_start ? c->last_good - c->last_good % 100UL : c->last_good;
    }
    r = c->now;
    *day = c->day;
    if (c->move_pending) {
        c->now = c->later;
        c->move_pending = 0;
    }
    c->last_good = r;
    c->last_good_day = *day;
    return r;
}

static uint32_t ReadBase(Model *m) {
    int32_t day = 0;
    return ReadBaseOn(m, &day);
}

/* A read of the clock the application chose: 1 with *r, or 0 when it
 * answered outside the day, which is told for slot pos (-1 for an own
 * timer). */
static int ReadChosen(Model *m, int32_t pos, uint32_t *r) {
    const int32_t value = m->clock.chosen_value;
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

/* One read of the counting clock: its instant, and in *count the count
 * (where asked); a move pending comes after it. */
static uint32_t ReadCount(Model *m, uint32_t *count) {
    ModelClock *c = &m->clock;
    const uint32_t instant = c->count_instant;
    if (count) {
        *count = c->count;
    }
    if (c->count_move_pending) {
        c->count_move_pending = 0;
        ModelCountMoves(m, c->count_later_by);
    }
    return instant;
}

/* One clock read for an operation on slot pos: 1 with the time of day in
 * *r, or 0 when a chosen clock answered outside the day (told). */
static int Read(Model *m, int32_t pos, uint32_t *r) {
    if (m->clock.chosen == MODEL_COUNTING) {
        *r = ReadCount(m, 0) % MODEL_DAY;
        return 1;
    }
    if (m->clock.chosen == MODEL_CHOSEN) {
        return ReadChosen(m, pos, r);
    }
    *r = ReadBase(m);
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

/* ---- Readings with a day ---- */

/* The clock the library reads gives the day: the time base's own, where
 * it keeps a date, and no clock chosen; or a counting clock. */
static int ClockKeepsDate(const Model *m) {
    return (m->clock.keeps_date && m->clock.chosen == MODEL_NONE) || m->clock.chosen == MODEL_COUNTING;
}

/* The clock the library reads counts: the time base, where it counts and
 * no clock is chosen, or a counting clock. Every timer is then judged with
 * the day, however short. */
static int ClockCounts(const Model *m) {
    return (m->clock.counts && m->clock.chosen == MODEL_NONE) || m->clock.chosen == MODEL_COUNTING;
}

/* A time of day without a day, placed on the cycle beside the latest
 * reading with a day: up to half a day after it, or less than half a day
 * before. On day 0 of the cycle before any. */
static uint32_t Place(const Model *m, uint32_t time) {
    int32_t day = 0;
    uint32_t latest_time = 0;
    if (!m->latest_known) {
        return time;
    }
    day = (int32_t)(m->latest / MODEL_DAY);
    latest_time = m->latest % MODEL_DAY;
    if (time > latest_time + MODEL_HALF_DAY) {
        day -= 1;
    } else if (time + MODEL_HALF_DAY <= latest_time) {
        day += 1;
    }
    day = (int32_t)((day + CYCLE_DAYS) % CYCLE_DAYS);
    return (uint32_t)day * MODEL_DAY + time;
}

/* A read of a time base that keeps a date, as an instant of the cycle. */
static uint32_t BaseInstant(Model *m) {
    int32_t day = 0;
    const uint32_t time = ReadBaseOn(m, &day);
    day %= CYCLE_DAYS;
    if (day < 0) {
        day += CYCLE_DAYS;
    }
    return (uint32_t)day * MODEL_DAY + time;
}

/* Every reading with a day becomes the latest. */
static uint32_t Remember(Model *m, uint32_t instant) {
    m->latest = instant;
    m->latest_known = 1;
    return instant;
}

/* A reading of the clock with its day, for an operation on slot pos: the
 * time base's own day where it keeps a date, else placed beside the
 * latest. 0 when a chosen clock answered outside the day (told). */
static int TakeDated(Model *m, int32_t pos, uint32_t *instant) {
    uint32_t time = 0;
    if (m->clock.chosen == MODEL_COUNTING) {
        *instant = Remember(m, ReadCount(m, 0));
        return 1;
    }
    if (ClockKeepsDate(m)) {
        *instant = Remember(m, BaseInstant(m));
        return 1;
    }
    if (!Read(m, pos, &time)) {
        return 0;
    }
    *instant = Remember(m, Place(m, time));
    return 1;
}

/* A reading for a delay of days: a `now` given, as a time of day whose day
 * is found only when a judgement needs it, or a reading of the clock with
 * its day. */
typedef struct Moment {
    uint32_t reading;
    int dated;
} Moment;

static int TakeMoment(Model *m, const uint32_t *given, int32_t pos, Moment *moment) {
    if (given) {
        moment->reading = *given;
        moment->dated = 0;
        return 1;
    }
    moment->dated = 1;
    return TakeDated(m, pos, &moment->reading);
}

/* The moment with its day: a `now` given is placed beside the latest
 * reading with a day, and becomes the latest. */
static uint32_t DatedOf(Model *m, Moment *moment) {
    if (!moment->dated) {
        moment->reading = Remember(m, Place(m, moment->reading));
        moment->dated = 1;
    }
    return moment->reading;
}

/* ---- Time left ---- */

/* The half-day rule: the reading is taken to belong to the day after the
 * one the deadline was armed in when the deadline lies more than half a
 * day ahead of it. */
static uint32_t Judged(uint32_t deadline, uint32_t reading) {
    if (deadline > reading && deadline - reading > MODEL_HALF_DAY) {
        return reading + MODEL_DAY;
    }
    return reading;
}

/* What is left until a deadline, judged by the half-day rule. */
static uint32_t LeftAt(const ModelTimer *t, uint32_t reading) {
    const uint32_t judged = Judged(t->deadline, reading);
    return t->deadline > judged ? t->deadline - judged : 0;
}

/* What is left until the end of a delay of days: the way around the cycle
 * from the instant to the end, while that is at most the longest delay;
 * a way longer than that means the end has passed. */
static uint32_t LeftOfDays(const ModelTimer *t, uint32_t instant) {
    const uint32_t way = (t->end + CYCLE - instant) % CYCLE;
    return way <= (uint32_t)LONGEST_OF_DAYS ? way : 0;
}

/* A timer run to end `ahead` hundredths after a moment: a deadline in the
 * moment's day, or with `of_days` an end around the cycle. */
static void RunFor(Model *m, ModelTimer *t, Moment *now, uint32_t ahead, int of_days) {
    t->running = 1;
    t->paused = 0;
    t->of_days = (uint8_t)of_days;
    if (of_days) {
        t->end = (DatedOf(m, now) + ahead) % CYCLE;
    } else {
        t->deadline = now->reading % MODEL_DAY + ahead;
    }
}

/* A poll at `now` of a running timer: 1 while it runs on, 0 at its end,
 * which leaves it idle, or with a period (not 0) runs it on to the end
 * plus the fewest whole periods that put it ahead (a delay of days where
 * `of_days`). A delay of days is judged with the day, a deadline by the
 * half-day rule. */
static int Follow(Model *m, ModelTimer *t, Moment *now, uint32_t period, int of_days) {
    uint32_t late = 0;
    if (t->of_days) {
        const uint32_t way = (t->end + CYCLE - DatedOf(m, now)) % CYCLE;
        if (way != 0 && way <= (uint32_t)LONGEST_OF_DAYS) {
            return 1;
        }
        late = way == 0 ? 0 : CYCLE - way;
    } else {
        const uint32_t judged = Judged(t->deadline, now->reading % MODEL_DAY);
        if (t->deadline > judged) {
            return 1;
        }
        late = judged - t->deadline;
    }
    if (period == 0) {
        t->running = 0;
    } else {
        RunFor(m, t, now, (late / period + 1) * period - late, of_days);
    }
    return 0;
}

/* The time left of a timer, reading the clock only when it runs (with the
 * day for a delay of days): the time kept while it is paused, 0 when idle
 * or when the read fails. */
static int32_t Left(Model *m, const ModelTimer *t, int32_t pos, const uint32_t *given) {
    uint32_t reading = 0;
    Moment now;
    if (t->paused) {
        return (int32_t)t->kept;
    }
    if (!t->running) {
        return 0;
    }
    if (t->of_days) {
        return TakeMoment(m, given, pos, &now) ? (int32_t)LeftOfDays(t, DatedOf(m, &now)) : 0;
    }
    return Take(m, given, pos, &reading) ? (int32_t)LeftAt(t, reading) : 0;
}

/* A poll judged with the day, where the clock counts: an idle timer is
 * armed as a delay of days (the first reading arms, the second judges, and
 * nothing changes before both are good), a running one followed to its
 * end, where a period runs on as a delay of days. -1 while it runs. */
static int32_t CountedPoll(Model *m, ModelTimer *t, int32_t pos, int32_t hsec, uint32_t period,
                           const uint32_t *given) {
    ModelTimer way = *t;
    Moment now;
    if (t->running && !t->of_days && !given) {
        /* A deadline armed before the clock counted, found ahead by the
         * half-day rule: the answer comes from that reading alone, which
         * gives no day. */
        uint32_t reading = 0;
        if (!Take(m, given, pos, &reading)) {
            return 0;
        }
        if (LeftAt(t, reading) > 0) {
            return -1;
        }
    }
    if (!TakeMoment(m, given, pos, &now)) {
        return 0;
    }
    if (t->running) {
        return Follow(m, t, &now, period, 1) ? -1 : 0;
    }
    RunFor(m, &way, &now, (uint32_t)hsec, 1);
    if (!TakeMoment(m, given, pos, &now)) {
        return 0;
    }
    if (Follow(m, &way, &now, period, 1)) {
        *t = way;
        return -1;
    }
    if (period != 0) {
        *t = way; /* a whole period passed between the readings: runs on */
    }
    return 0; /* or armed and over at once: stays idle */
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
    m->slots[m->slot_count].timer.of_days = 0;
    m->slots[m->slot_count].timer.deadline = 0;
    m->slots[m->slot_count].timer.end = 0;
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
    const int valid = hsec > 0 && hsec <= LONGEST;
    uint32_t first = 0;
    uint32_t reading = 0;
    uint32_t judged = 0;
    if (hsec == 0 && !strict) {
        t->running = 0; /* cancel: no misuse, no clock; a paused timer too */
        t->paused = 0;
        return 0;
    }
    if (!valid) {
        Tell(m, periodic ? DELAYGATE_MISUSE_PERIOD : DELAYGATE_MISUSE_DELAY, pos, hsec);
    }
    if (t->paused) {
        return -1; /* waits for its resume; nothing changes */
    }
    if (valid && ClockCounts(m)) {
        return CountedPoll(m, t, pos, hsec, periodic ? (uint32_t)hsec : 0, given);
    }
    if (t->running && t->of_days) {
        /* Judged with the day; a period re-arms, as a deadline, only if it
         * is valid. */
        Moment now;
        if (!TakeMoment(m, given, pos, &now)) {
            return 0;
        }
        return Follow(m, t, &now, periodic && valid ? (uint32_t)hsec : 0, 0) ? -1 : 0;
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
        t->of_days = 0;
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
        if (!periodic || !valid) {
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
        m->own[i].of_days = 0;
        m->own[i].deadline = 0;
        m->own[i].end = 0;
        m->own[i].kept = 0;
    }
    m->report_count = 0;
    m->latest = 0;
    m->latest_known = 0;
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
    return Left(m, Slot(m, pos), pos, 0);
}

/* How long a loop may sleep on a running timer at `now`: what is left,
 * but never more than half a day for a delay of days on a clock that
 * keeps no date, whose next reading must come within half a day. */
static uint32_t Sleep(Model *m, const ModelTimer *t, Moment *now) {
    uint32_t left = 0;
    if (!t->of_days) {
        return LeftAt(t, now->reading % MODEL_DAY);
    }
    left = LeftOfDays(t, DatedOf(m, now));
    return left > MODEL_HALF_DAY && !ClockKeepsDate(m) ? MODEL_HALF_DAY : left;
}

/* The least sleep over the running timers among `timers` at `now`; -1
 * when none runs. */
static int32_t LeastSleepAt(Model *m, ModelTimer *const *timers, int count, Moment *now) {
    int k = 0;
    int32_t least = -1;
    for (k = 0; k < count; ++k) {
        if (timers[k]->running) {
            const int32_t left = (int32_t)Sleep(m, timers[k], now);
            if (least < 0 || left < least) {
                least = left;
            }
        }
    }
    return least;
}

/* The least sleep over the running timers among `timers`: one reading,
 * taken only if one runs; -1 when none runs, 0 when the read is
 * refused. */
static int32_t LeastSleep(Model *m, ModelTimer *const *timers, int count, const uint32_t *given) {
    int k = 0;
    Moment now;
    for (k = 0; k < count; ++k) {
        if (timers[k]->running) {
            if (!TakeMoment(m, given, -1, &now)) {
                return 0;
            }
            return LeastSleepAt(m, timers, count, &now);
        }
    }
    return -1;
}

/* The next end at one reading. On a counting clock: the count's reading
 * with its day (the latest from then on), and where a timer runs, the
 * count of its end in *end, the count read plus the sleep. Else next-due
 * at a pass's reading, which a refused read answers with 0; *end is left
 * as it is. */
static int32_t NextEnd(Model *m, ModelTimer *const *timers, int count, uint32_t *end) {
    Moment now = {0, 0};
    int32_t left = 0;
    uint32_t counted = 0;
    if (m->clock.chosen != MODEL_COUNTING) {
        const int32_t reading = ModelNow(m);
        uint32_t given = 0;
        if (reading < 0) {
            return 0;
        }
        given = (uint32_t)reading;
        return LeastSleep(m, timers, count, &given);
    }
    now.reading = Remember(m, ReadCount(m, &counted));
    now.dated = 1;
    left = LeastSleepAt(m, timers, count, &now);
    if (left >= 0) {
        *end = counted + (uint32_t)left;
    }
    return left;
}

/* The least sleep over the slots the run touched (untouched ones are idle). */
static int32_t SlotsLeastSleep(Model *m, const uint32_t *given) {
    ModelTimer *timers[MODEL_TRACKED_SLOTS];
    int k = 0;
    for (k = 0; k < m->slot_count; ++k) {
        timers[k] = &m->slots[k].timer;
    }
    return LeastSleep(m, timers, m->slot_count, given);
}

int32_t ModelNextDue(Model *m) { return SlotsLeastSleep(m, 0); }

/* DelaygateNextDue at a `now` given: no clock read; a `now` outside the day
 * is told, with no slot, and answers 0. */
int32_t ModelNextDueAt(Model *m, int32_t now) {
    const uint32_t given = (uint32_t)now;
    if (!InDay(now)) {
        Tell(m, DELAYGATE_MISUSE_NOW, -1, now);
        return 0;
    }
    return SlotsLeastSleep(m, &given);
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
    return Left(m, timer, OWN, 0);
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

/* Pausing keeps the time left at the reading (with its day for a delay of
 * days); only a running timer pauses, and only it reads the clock. */
static void Pause(Model *m, ModelTimer *t, int32_t pos, const int32_t *given) {
    const uint32_t at = given ? (uint32_t)*given : 0;
    Moment now = {0, 0};
    if (!t->running) {
        return;
    }
    if (t->of_days || ClockCounts(m) ? !TakeMoment(m, given ? &at : 0, pos, &now)
                                     : !Take(m, given ? &at : 0, pos, &now.reading)) {
        return;
    }
    t->kept = t->of_days ? LeftOfDays(t, DatedOf(m, &now)) : LeftAt(t, now.reading % MODEL_DAY);
    t->running = 0;
    t->paused = 1; /* of_days kept: a delay of days resumes as one */
}

/* Resuming runs the timer again to the reading plus the time kept: as a
 * delay of days, from a reading with its day, if it was one or if more
 * than half a day is kept. */
static void Resume(Model *m, ModelTimer *t, int32_t pos, const int32_t *given) {
    const uint32_t at = given ? (uint32_t)*given : 0;
    const int of_days = t->of_days || t->kept > MODEL_HALF_DAY || ClockCounts(m);
    Moment now;
    if (!t->paused) {
        return;
    }
    if (of_days ? !TakeMoment(m, given ? &at : 0, pos, &now)
                : !Take(m, given ? &at : 0, pos, &now.reading)) {
        return;
    }
    RunFor(m, t, &now, t->kept, of_days);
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

/* A pass's reading, taken with its day: it becomes the latest. */
int32_t ModelNow(Model *m) {
    uint32_t instant = 0;
    return TakeDated(m, -1, &instant) ? (int32_t)(instant % MODEL_DAY) : -1;
}

int ModelUseClock(Model *m, int chosen, int32_t value) {
    const int before = m->clock.chosen;
    if (!m->latest_known && m->clock.keeps_date) {
        /* Nothing dated read yet: the time base's reading, with its day,
         * becomes the latest, so that the chosen clock is dated as the
         * base would date it. */
        (void)Remember(m, BaseInstant(m));
    }
    if (chosen == MODEL_COUNTING) {
        /* Installing it reads it once, and starts its instant there. */
        m->clock.count_instant = m->clock.count % CYCLE;
        (void)ReadCount(m, 0);
    }
    m->clock.chosen = chosen;
    m->clock.chosen_value = value;
    m->clock.chosen_move_pending = 0;
    return before;
}

void ModelCountMoves(Model *m, uint32_t hundredths) {
    m->clock.count += hundredths;
    m->clock.count_instant = (uint32_t)((m->clock.count_instant + hundredths % CYCLE) % CYCLE);
}

void ModelCountMovesAfterNextRead(Model *m, uint32_t hundredths) {
    m->clock.count_later_by = hundredths;
    m->clock.count_move_pending = 1;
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
    {
        const uint32_t given = (uint32_t)now;
        return Left(m, timer, OWN, &given);
    }
}

int32_t ModelTimersNextDueAt(Model *m, int32_t first, int32_t count, int32_t now) {
    ModelTimer *timers[MODEL_OWN_TIMERS];
    const uint32_t given = (uint32_t)now;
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
        timers[k] = &m->own[first + k];
    }
    return LeastSleep(m, timers, count > 0 ? count : 0, &given);
}

int32_t ModelNextEnd(Model *m, uint32_t *end) {
    ModelTimer *timers[MODEL_TRACKED_SLOTS];
    int k = 0;
    for (k = 0; k < m->slot_count; ++k) {
        timers[k] = &m->slots[k].timer;
    }
    return NextEnd(m, timers, m->slot_count, end);
}

int32_t ModelTimersNextEnd(Model *m, int32_t first, int32_t count, uint32_t *end) {
    ModelTimer *timers[MODEL_OWN_TIMERS];
    int32_t k = 0;
    if (first < 0 && count > 0) {
        Tell(m, DELAYGATE_MISUSE_NULL_TIMER, OWN, 0);
        return 0;
    }
    for (k = 0; k < count; ++k) {
        timers[k] = &m->own[first + k];
    }
    return NextEnd(m, timers, count > 0 ? count : 0, end);
}

/* A sleeping loop's pass: each own timer polled as a period at one
 * reading, then the next end at that reading, as NextEnd gives it. */
int32_t ModelTimersPass(Model *m, int32_t first, int32_t count, const int32_t *periods,
                        int32_t *answers, uint32_t *end) {
    ModelTimer *timers[MODEL_OWN_TIMERS];
    Moment now = {0, 0};
    uint32_t counted = 0;
    int32_t reading = 0;
    int32_t k = 0;
    int32_t left = 0;
    if ((first < 0 || periods == 0) && count > 0) {
        Tell(m, DELAYGATE_MISUSE_NULL_TIMER, OWN, 0);
        return 0;
    }
    if (m->clock.chosen == MODEL_COUNTING) {
        now.reading = Remember(m, ReadCount(m, &counted));
        now.dated = 1;
        reading = (int32_t)(now.reading % MODEL_DAY);
    } else {
        reading = ModelNow(m);
        if (reading < 0) {
            return 0;
        }
    }
    for (k = 0; k < count; ++k) {
        ModelTimerRef t;
        int32_t answer = 0;
        t.kind = MODEL_OWN;
        t.index = first + k;
        timers[k] = &m->own[first + k];
        answer = ModelTimerEveryAt(m, t, periods[k], reading);
        if (answers != 0) {
            answers[k] = answer;
        }
    }
    count = count > 0 ? count : 0;
    if (m->clock.chosen != MODEL_COUNTING) {
        const uint32_t given = (uint32_t)reading;
        return LeastSleep(m, timers, count, &given);
    }
    left = LeastSleepAt(m, timers, count, &now);
    if (left >= 0 && end != 0) {
        *end = counted + (uint32_t)left;
    }
    return left;
}

/* A status: running while the poll answers -1; over when it took the end
 * of a running timer (told misuse or not: an end is never answered as a
 * refusal); otherwise misuse when the call told any, and over when it told
 * none. */
static int32_t StatusPoll(Model *m, ModelTimer *t, int32_t pos, int32_t hsec, int32_t now,
                          int32_t how) {
    const int32_t before = m->misuses;
    const ModelTimer was = *t;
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
    if (was.running && !was.paused &&
        (!t->running || t->of_days != was.of_days || t->deadline != was.deadline ||
         t->end != was.end)) {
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

/* The poll of a delay or period of days, with readings that have their
 * day: the first arms, the second judges, and nothing changes before both
 * are good. Its end comes when no way is left; a period's next end is the
 * old end plus the fewest whole periods that put it ahead of the reading. */
static int32_t DaysPoll(Model *m, ModelTimer *t, int32_t pos, int32_t hsec, int32_t now,
                        int32_t how) {
    const uint32_t period = (how & DELAYGATE_POLL_EVERY) != 0 ? (uint32_t)hsec : 0;
    const uint32_t given_now = (uint32_t)now;
    const uint32_t *given = (how & DELAYGATE_POLL_AT) != 0 ? &given_now : 0;
    ModelTimer way = *t;
    Moment moment;
    if (given && !InDay(now)) {
        Tell(m, DELAYGATE_MISUSE_NOW, pos, now);
        return DELAYGATE_STATUS_MISUSE;
    }
    if (t->paused) {
        return DELAYGATE_STATUS_RUNNING;
    }
    if (!TakeMoment(m, given, pos, &moment)) {
        return DELAYGATE_STATUS_MISUSE;
    }
    if (!t->running) {
        RunFor(m, &way, &moment, (uint32_t)hsec, 1);
        if (!TakeMoment(m, given, pos, &moment)) {
            return DELAYGATE_STATUS_MISUSE;
        }
        if (Follow(m, &way, &moment, period, 1)) {
            *t = way;
            return DELAYGATE_STATUS_RUNNING;
        }
        if (period != 0) {
            *t = way; /* a whole period passed between the readings: runs on */
        }
        return DELAYGATE_STATUS_OVER; /* or armed and over at once: stays idle */
    }
    return Follow(m, t, &moment, period, 1) ? DELAYGATE_STATUS_RUNNING : DELAYGATE_STATUS_OVER;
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
