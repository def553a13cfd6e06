/*
 * delaygate: a non-blocking, polled delay timer in hundredths of a second
 * of local wall-clock time (or, in a build with the steady time base, of a
 * steady clock): 100 numbered slots, and timers of the caller's own.
 *
 * Usable from C99 and C++. The slot table is process-wide static storage
 * that any number of threads may poll and query at once: lock-free, it
 * never allocates, sleeps or waits for another thread. On cores without a
 * compare-and-swap (Cortex-M0/M0+, AVR, RISC-V without the A extension)
 * each timer operation instead masks interrupts for a few instructions and
 * restores the mask as it was: safe between a main loop and interrupt
 * handlers on one core, not between two cores. A build may set a slot
 * count other than 100 (DELAYGATE_SLOT_COUNT, in delaygate/config.h); slot
 * numbers then run from 0 to that count - 1.
 *
 * What a poll may do beyond the table is the clock's. On POSIX systems a
 * poll that is the first of a UTC second converts that second to local
 * time with localtime_r, which takes the C library's time-zone lock, and
 * the process's first conversion loads the zone, which allocates. So a
 * poll there is not async-signal-safe: do not poll from a signal handler
 * that may interrupt code inside localtime_r (or the time functions that
 * share its lock). Calling ReadClock() once at start-up moves the first
 * conversion, and its allocations, out of a program's loop. On Windows
 * the conversion is SystemTimeToTzSpecificLocalTime, once per second. With
 * the application's own ReadClock (bare metal), a poll does only what that
 * ReadClock does. A library built with the steady time base
 * (DELAYGATE_TIME_BASE=steady) times delays by a steady clock instead of
 * the local time of day, and a poll there converts no local time: it takes
 * no lock and allocates nothing on any platform, and is async-signal-safe.
 * ReadClock, ClockHundredths and DayHundredths are local time in both.
 *
 * Clock changes: on the local base a step of the wall clock (daylight
 * saving, a clock set by hand or by NTP) moves the delays and periods that
 * are running. A step forward of s shortens each by s. A delay or period
 * of up to half a day keeps only the time of day, so a step back of s
 * lengthens by s only those with at most 12 h - s left, and only if it
 * does not go back across the midnight after which they were armed; the
 * half-day rule takes it for a midnight, and any other is over at its
 * next poll. A delay or period of days (DelaygateLong) keeps the date too,
 * and a step back of s lengthens it by s. The steady base is not moved by
 * these steps.
 */
#ifndef DELAYGATE_DELAYGATE_H
#define DELAYGATE_DELAYGATE_H

#include <stdint.h>

#include "delaygate/config.h" /* the build's slot count and time base */

/* The library's version; the build takes its own version from these lines.
 * Macros, so that C and the preprocessor can test them. */
/* NOLINTBEGIN(cppcoreguidelines-macro-usage) */
#define DELAYGATE_VERSION_MAJOR 1
#define DELAYGATE_VERSION_MINOR 7
#define DELAYGATE_VERSION_PATCH 0
#define DELAYGATE_VERSION_STRING "1.7.0"

/* Hundredths of a second in a day: every reading of the time of day, and
 * every `now` given to the ...At operations, lies in 0 .. this - 1. */
#define DELAYGATE_HUNDREDTHS_PER_DAY 8640000
/* The longest delay and the longest period the half-day rule times
 * exactly: half a day. */
#define DELAYGATE_MAX_DELAY 4320000
#define DELAYGATE_MAX_PERIOD 4320000
/* The longest delay and the longest period of DelaygateLong and
 * DelaygateTimerLong: 16 days, half the cycle of 32 days by which a delay
 * of days is judged. */
#define DELAYGATE_MAX_LONG 138240000

/* What a misuse handler is told went wrong (see DelaygateOnMisuse). */
#define DELAYGATE_MISUSE_SLOT 1       /* a slot number outside 0 .. DELAYGATE_SLOT_COUNT - 1 */
#define DELAYGATE_MISUSE_DELAY 2      /* a delay below 0 or over DELAYGATE_MAX_DELAY (_LONG) */
#define DELAYGATE_MISUSE_PERIOD 3     /* a period below 0 or over DELAYGATE_MAX_PERIOD (_LONG) */
#define DELAYGATE_MISUSE_NULL_TIMER 4 /* a NULL timer */
#define DELAYGATE_MISUSE_NOW 5        /* a `now` outside 0 .. DELAYGATE_HUNDREDTHS_PER_DAY - 1 */
#define DELAYGATE_MISUSE_CLOCK 6      /* a chosen clock read outside 0 .. 8639999 */
/* NOLINTEND(cppcoreguidelines-macro-usage) */

/* DELAYGATE_API marks the public operations; everything else in the library
 * stays out of the shared library's symbol table. */
#if defined(_WIN32) && defined(DELAYGATE_SHARED)
#  if defined(DELAYGATE_BUILDING)
#    define DELAYGATE_API __declspec(dllexport)
#  else
#    define DELAYGATE_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__) && defined(DELAYGATE_BUILDING)
#  define DELAYGATE_API __attribute__((visibility("default")))
#else
#  define DELAYGATE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* One reading of the local time of day. Field order and widths are fixed:
 * the record is four bytes and travels by value. */
typedef struct ClockReading {
    uint8_t minutes;    /* 0..59 as read */
    uint8_t hours;      /* 0..23 as read */
    uint8_t hundredths; /* 0..99 as read: milliseconds / 10, truncated */
    uint8_t seconds;    /* 0..59 as read */
} ClockReading;

/* Reads the local wall-clock time of day, to the hundredth of a second
 * (the precise system clock; the local-time conversion of a UTC second is
 * reused while that second lasts, so a zone changed at run time with TZ
 * and tzset() is seen from the next second on). The date is not kept.
 * Never fails: if the system clock cannot be read, the start of the latest
 * second that was read is returned (midnight before any), and the next
 * read that succeeds catches up. A leap second (second 60) reads as
 * 59.99 throughout, so readings never go back. */
DELAYGATE_API ClockReading ReadClock(void);
/* Built with DELAYGATE_PLATFORM_CLOCK=OFF (bare metal, an RTOS), the
 * library has no ReadClock of its own: the application defines it, with
 * C linkage. It must give the local time of day with every field in its
 * range (hours 0..23, minutes and seconds 0..59, hundredths 0..99), to a
 * resolution of 10 ms or finer, and be callable from wherever Delaygate
 * and the queries are called (an interrupt too, if they are). */

/* Weighs a time of day into hundredths since midnight:
 * hours*360000 + minutes*6000 + seconds*100 + hundredths, in 32-bit
 * wrap-around arithmetic. Checks no range. */
DELAYGATE_API int32_t DayHundredths(int32_t hours, int32_t minutes,
                                    int32_t seconds, int32_t hundredths);

/* Hundredths since midnight of a reading, each field first reduced modulo
 * its range (24, 60, 60, 100). Always in 0..8639999, whatever the record
 * holds. */
DELAYGATE_API int32_t ClockHundredths(ClockReading reading);

/* Polls delay slot pos (0..99; 0 .. DELAYGATE_SLOT_COUNT - 1 in a build
 * with another count). On an idle slot, arms a delay of hsec hundredths. Returns -1 while the slot's delay runs and 0
 * otherwise: once when the delay is over (which leaves the slot idle, so
 * the next poll arms it again), for hsec 0 (cancels the slot), and for a
 * slot number out of range (touches nothing).
 *
 * hsec matters only on the poll that arms; later polls of a running slot
 * ignore it unless it is 0. Delays of 1 to 4320000 (12 hours) are timed
 * exactly across midnight. A longer one, up to 8640000, answers 0 on the
 * poll that arms it and leaves the slot idle, unless midnight passes
 * between that poll's two readings: then it runs and ends on time
 * (DelaygateLong times delays of days). A
 * negative delay, or one over 8640000, answers 0, leaves the slot idle and
 * reads no clock. Reads the clock at most twice (again only if another
 * thread changes the same slot during the poll); an arming poll takes both
 * readings before it changes the slot.
 *
 * Threads: polls of different slots behave as if made one after another.
 * Polls of one slot share one delay; each delay's end is reported (0) by
 * exactly one poll. */
DELAYGATE_API int32_t Delaygate(int32_t pos, int32_t hsec);

/* Polls slot pos (0..99) as a periodic timer of period hsec hundredths that
 * keeps its phase (auto-reload). On an idle slot, arms it as Delaygate
 * does and answers -1 (or 0, if a whole period passed between the arming
 * poll's two readings: that end is reported and the slot runs on). While
 * the deadline lies ahead, answers -1. The poll that finds it reached
 * answers 0 and, in the same atomic step, re-arms the slot at the next
 * point of the phase: the old deadline plus the least whole number of
 * periods that puts it ahead of the reading. A poll that comes several
 * periods late reports them all with its one 0; the slot is never idle in
 * between, so the queries always see it.
 *
 * The period is the hsec of the poll that re-arms (later polls of a
 * running slot ignore it, as for Delaygate). hsec 0 cancels. A period the
 * half-day window cannot time (negative, or over 4320000) is never armed:
 * on an idle slot it answers 0 and reads no clock; at the end of a running
 * one it answers 0 and leaves the slot idle. Slots out of range answer 0.
 *
 * A slot belongs to whichever operation polls it: Delaygate on a running
 * periodic slot treats it as a delay (its end leaves the slot idle), and
 * DelaygateEvery on a slot that Delaygate armed re-arms it at its end.
 * Threads and clock readings as for Delaygate: each period's end is
 * reported by exactly one poll. */
DELAYGATE_API int32_t DelaygateEvery(int32_t pos, int32_t hsec);

/* Hundredths of a second left until slot pos's deadline, judged by the same
 * midnight rule as a poll: at least 1 while the delay runs; 0 when the slot
 * is idle, when its deadline has been reached (the next Delaygate poll
 * reports that end), or for a slot number out of range. Never arms,
 * cancels or changes a slot; reads the clock once at most. */
DELAYGATE_API int32_t DelaygateRemaining(int32_t pos);

/* The least DelaygateRemaining over all running slots: 0 when a deadline
 * has been reached, -1 when no slot runs. A polling loop may sleep this
 * many hundredths before its next pass, and a poll then ends every timer
 * at its point: where the clock gives the time of day alone (the
 * application's ReadClock, a clock chosen with DelaygateUseClock), a delay
 * of days counts here as at most half a day, the longest such a clock may
 * go unread (see the delays of days below); on every other clock, a
 * counting clock included, it is the true time left. Reads the clock once
 * at most. */
DELAYGATE_API int32_t DelaygateNextDue(void);

/* DelaygateNextDue at `now` (DelaygateNow's, see one reading per pass),
 * for a loop that reads the clock once a pass: reads no clock and changes
 * no slot. A `now` outside the day is misuse (DELAYGATE_MISUSE_NOW, told
 * with -1): it answers 0, so that a loop that sleeps on it wakes. */
DELAYGATE_API int32_t DelaygateNextDueAt(int32_t now);

/* ---- Timers the caller owns ----
 *
 * A DelaygateTimer is one timer in the caller's storage, 4 bytes: static,
 * a member, on the stack. All-zero storage is an idle timer, so it needs no
 * set-up call; DELAYGATE_TIMER_INIT spells that out. Its field belongs to
 * the library: read and write it only through the functions below. The
 * numbered slots are an array of these timers (DelaygateSlot), and every
 * rule above holds for both: answers, arming, the midnight rule, periodic
 * phase, cancel, threads (lock-free, each end reported by exactly one
 * poll) and interrupts (masked where slots are). A program that
 * uses only its own timers does not link the numbered table. */
typedef struct DelaygateTimer {
    uint32_t state_; /* the library's own */
} DelaygateTimer;

/* NOLINTNEXTLINE(cppcoreguidelines-macro-usage): a C initializer */
#define DELAYGATE_TIMER_INIT {0}

/* Delaygate on a timer of the caller's: -1 while its delay runs, 0 once at
 * its end (the timer goes idle) and for hsec 0 (cancels). A NULL timer
 * answers 0 and touches nothing. */
DELAYGATE_API int32_t DelaygateTimerPoll(DelaygateTimer *timer, int32_t hsec);

/* DelaygateEvery on a timer of the caller's: -1 while the period runs, 0
 * once per period, re-armed on the same phase in the same atomic step. */
DELAYGATE_API int32_t DelaygateTimerEvery(DelaygateTimer *timer, int32_t hsec);

/* DelaygateRemaining of a timer of the caller's: at least 1 while it runs;
 * 0 when idle, due, or NULL. Never changes the timer. */
DELAYGATE_API int32_t DelaygateTimerRemaining(const DelaygateTimer *timer);

/* Leaves the timer idle, whatever it was doing. Reads no clock. */
DELAYGATE_API void DelaygateTimerCancel(DelaygateTimer *timer);

/* Slot pos (0 .. DELAYGATE_SLOT_COUNT - 1) as a timer, for the functions
 * above; NULL for a number out of range, told as DELAYGATE_MISUSE_SLOT
 * (with hsec 0). Delaygate(pos, h) and DelaygateTimerPoll(DelaygateSlot(pos),
 * h) are the same poll; for a number out of range the second tells two
 * misuses, the slot here and then the NULL timer in the poll. */
DELAYGATE_API DelaygateTimer *DelaygateSlot(int32_t pos);

/* ---- One reading per pass ----
 *
 * A loop that polls many timers may read the clock once per pass and judge
 * every timer against that reading. DelaygateNow() is the reading the
 * polls compare against: the time base's hundredths, 0 .. 8639999. The
 * ...At operations take it instead of reading the clock themselves.
 *
 * An arming poll arms from `now`, not from the clock: a delay armed late in
 * a long pass ends up to the pass's length early (the pass began before the
 * arming poll). Keep passes short, or arm with the operations that read
 * the clock. The midnight rule holds within a pass: a deadline armed at
 * 23:59:59.90 and judged at 00:00:00.89 has 1 left. A `now` outside the
 * day's range is misuse: the operation answers 0 and touches nothing.
 *
 * A delay of days needs the day of `now` too: it is taken to be the `now`
 * that lies within half a day of the latest reading the library took with
 * its day (DelaygateNow's, another taken for a delay of days, or the `now`
 * placed before), and becomes that latest reading itself. A `now` from
 * DelaygateNow is exact that way however long the loop slept. A `now` of
 * the caller's own making is a reading of the same clock: it must lie
 * within half a day of whatever reading came last, so a loop that also
 * calls DelaygateNow (or polls timers of days on the clock) must keep its
 * own clock within half a day of the library's, and one that does not
 * must give a `now` at least every 12 hours. A `now` outside that rule
 * dates a timer of days a day or more off, without a word: it may end
 * early, or report up to 16 days left. */
DELAYGATE_API int32_t DelaygateNow(void);
DELAYGATE_API int32_t DelaygateTimerPollAt(DelaygateTimer *timer, int32_t hsec, int32_t now);
DELAYGATE_API int32_t DelaygateTimerEveryAt(DelaygateTimer *timer, int32_t hsec, int32_t now);
DELAYGATE_API int32_t DelaygateTimerRemainingAt(const DelaygateTimer *timer, int32_t now);

/* DelaygateNextDue over timers of the caller's: the least time left, at
 * `now`, over the running timers among timers[0 .. count - 1]; 0 when one
 * of them is due, -1 when none runs or count <= 0. A loop over its own
 * timers may sleep this many hundredths (a delay of days counted as
 * DelaygateNextDue counts it). Misuse answers 0, so that a loop
 * that sleeps on the answer never sleeps for ever: a NULL array with
 * count > 0 (DELAYGATE_MISUSE_NULL_TIMER), then a `now` outside the day
 * (DELAYGATE_MISUSE_NOW). Reads no clock and changes no timer. */
DELAYGATE_API int32_t DelaygateTimersNextDueAt(const DelaygateTimer *timers, int32_t count,
                                               int32_t now);

/* ---- A clock chosen at run time ----
 *
 * A clock gives hundredths of its day, 0 .. 8639999: an RTOS tick, an RTC,
 * a test's clock. DelaygateUseClock makes every clock reading of the
 * library go through `clock` from then on (polls, queries, pause and
 * resume, DelaygateNow), and answers the clock it replaces; NULL stands for
 * the build's own time base, and passing NULL restores it. The default
 * costs a poll one load and a branch, no indirect call.
 *
 * Changing the clock while timers run moves them by the difference between
 * the two clocks: a deadline is a reading of the clock that armed it. A
 * clock chosen before the library read anything dated is dated from the
 * build's base (read once, where it keeps a date), so that a switch
 * between two clocks that agree moves nothing.
 * Such a clock gives the time of day alone: a delay of up to half a day
 * keeps the half-day rule (a running timer must be polled every 12 hours),
 * and a timer of days needs a reading every 12 hours (see the delays of
 * days). A firmware whose clock is a count should give the count itself
 * to DelaygateUseCountClock instead, which has neither duty. Replacing a
 * counting clock, DelaygateUseClock answers a clock that stands for it:
 * given back to DelaygateUseClock, it installs that counting clock again.
 *
 * A reading outside 0 .. 8639999 is misuse, DELAYGATE_MISUSE_CLOCK, told
 * with the slot (or -1) and the reading, after any other misuse of the
 * call: the operation that read it answers as for a bad `now` (0, with
 * nothing changed; a status form MISUSE), and DelaygateNow answers -1. */
typedef int32_t (*DelaygateClock)(void); /* NOLINT(modernize-redundant-void-arg): C */
DELAYGATE_API DelaygateClock DelaygateUseClock(DelaygateClock clock);

/* ---- A clock that counts ----
 *
 * A counting clock gives hundredths since any origin: a tick of 100 Hz, a
 * count of hundredths kept from a faster tick or a free-running hardware
 * counter. It wraps at 2^32 and never goes back (a count of milliseconds
 * divided by 10 does not wrap at 2^32: keep the hundredths instead).
 * DelaygateUseCountClock makes every clock reading of the library come
 * from `clock` (the build's base and ReadClock are not read),
 * and answers the counting clock it replaces, NULL if there was none;
 * passing NULL returns to the build's own time base, whatever clock was
 * chosen. A later DelaygateUseClock replaces it too.
 *
 * While it is installed, every timer of every length is judged by how long
 * really passed: the first poll at or after its end answers it, whatever
 * the gap between polls, if it comes less than 16 days after the end;
 * none answers it early. A period polled late answers one end and keeps
 * its phase.
 * Remaining and next-due tell the true time left, so a loop that sleeps on
 * next-due wakes once for a delay of 16 days. DelaygateNow answers the
 * count's hundredth of its day, 0 .. 8639999, for the At operations. The
 * wrap at 2^32 (497 days) moves nothing, as long as the count is read at
 * least once in each half of its cycle (every 248 days). A count that goes
 * back ends timers early. Installing a clock reads it once and starts its
 * date from that count; timers running when it is installed or removed
 * move by the difference between the two clocks. A program that never
 * calls it links none of its code. */
typedef uint32_t (*DelaygateCountClock)(void); /* NOLINT(modernize-redundant-void-arg): C */
DELAYGATE_API DelaygateCountClock DelaygateUseCountClock(DelaygateCountClock clock);

/* The next end as a point of the counting clock, for a firmware that
 * sleeps until a count. DelaygateTimersNextEnd reads the clock once and
 * answers, as DelaygateTimersNextDueAt would at that reading, the
 * hundredths to the earliest end among `count` timers of one's own: 0
 * when one is due, -1 when none runs. Where a counting clock is installed
 * and one runs, it also stores in *end (unless NULL) the count at which
 * that end comes: the count read plus the answer, wrapping at 2^32, so
 * that a port wakes at the start of that hundredth of its own count and
 * never works out how much of the current one has gone. A timer of days
 * counts by its true time left. DelaygateNextEnd does the same over the
 * numbered slots. Where no counting clock is installed, they answer as
 * the NextDueAt forms at DelaygateNow() and store nothing. The reading
 * becomes the latest, as DelaygateNow's. A NULL `timers` with a count
 * above 0 is misuse (DELAYGATE_MISUSE_NULL_TIMER, told with -1 and 0) and
 * answers 0.
 *
 * The pass that collects an end re-arms what should run again: a delay
 * that ends answers 0 and goes idle, and an idle timer has no end, so a
 * sleeping loop polls it once more in that pass, before it asks for the
 * next end; left to the next pass, it waits idle until some other end
 * wakes the loop. A period re-arms itself on its end. */
DELAYGATE_API int32_t DelaygateTimersNextEnd(const DelaygateTimer *timers, int32_t count,
                                             uint32_t *end);
DELAYGATE_API int32_t DelaygateNextEnd(uint32_t *end);

/* A sleeping loop's pass over periods of one's own, in one reading of the
 * clock: as now = DelaygateNow(), then for each k below `count`
 * answers[k] = DelaygateTimerEveryAt(&timers[k], periods[k], now), then
 * DelaygateTimersNextEnd(timers, count, end) at that same reading, whose
 * answer it gives: the hundredths to the earliest end (0 when one is due,
 * -1 when none runs), and on a counting clock that end's count in *end
 * (unless NULL). A period whose end the pass collects answers 0 and runs
 * on along its phase, so a one-shot re-armed from its own end is a period
 * here; a delay that ends only once is polled apart, with the At forms.
 * `answers` may be NULL. A NULL `timers` or `periods` with a count above
 * 0 is misuse (DELAYGATE_MISUSE_NULL_TIMER, told with -1 and 0), and a
 * read the clock refuses is told: each answers 0, polls nothing and
 * stores nothing. On a counting clock, a timer that runs on costs a load
 * and a span, with no call. */
DELAYGATE_API int32_t DelaygateTimersPass(DelaygateTimer *timers, const int32_t *periods,
                                          int32_t count, int32_t *answers, uint32_t *end);

/* The local time of day: ClockHundredths(ReadClock()). Everywhere. */
DELAYGATE_API int32_t DelaygateLocalClock(void);

#if DELAYGATE_TIME_BASE != DELAYGATE_TIME_BASE_APPLICATION
/* A steady clock modulo one day, the steady time base's reading, whichever
 * base the build defaults to: no change of the wall clock or of the zone
 * moves it. So a local-time build can time by it with
 * DelaygateUseClock(DelaygateSteadyClock). Not in builds whose only clock
 * is the application's ReadClock. */
DELAYGATE_API int32_t DelaygateSteadyClock(void);
#endif

/* ---- Pause and resume ----
 *
 * Pausing a running timer keeps the time it has left at that reading (0
 * if its deadline has passed); pausing an idle or paused timer does
 * nothing. While a timer is paused a poll, of a delay or of a period,
 * answers -1 and changes nothing, except that hsec 0 cancels it (answers 0,
 * leaves it idle); Remaining answers the time kept, and DelaygateNextDue
 * and DelaygateTimersNextDueAt leave it out. Resuming at a reading sets the
 * deadline to the reading plus the time kept, across midnight as for any
 * delay; a periodic timer's phase continues from that deadline. A timer
 * paused after its deadline reports its end at the first poll after it
 * resumes. Resuming a timer that is not paused does nothing. A delay or
 * period of days resumes as one, whatever is kept.
 *
 * Readings are whole hundredths, each the hundredth it falls in, so the
 * time kept is counted from the start of the pausing reading's hundredth
 * and runs again from the start of the resuming one's: a pause and resume
 * may move an end by up to a hundredth, either way.
 *
 * Each is one word operation, as a poll is: lock-free where polls are,
 * masked where they are masked, and each end is still reported exactly
 * once. They read the clock only for a timer they change (the At forms
 * never). A NULL timer, a `now` outside the day or a slot out of range is
 * misuse: told, and nothing changes. */
DELAYGATE_API void DelaygateTimerPause(DelaygateTimer *timer);
DELAYGATE_API void DelaygateTimerPauseAt(DelaygateTimer *timer, int32_t now);
DELAYGATE_API void DelaygateTimerResume(DelaygateTimer *timer);
DELAYGATE_API void DelaygateTimerResumeAt(DelaygateTimer *timer, int32_t now);
/* -1 while the timer is paused, 0 otherwise (and for a NULL timer, told). */
DELAYGATE_API int32_t DelaygateTimerPaused(const DelaygateTimer *timer);
/* The same for slot pos. */
DELAYGATE_API void DelaygatePause(int32_t pos);
DELAYGATE_API void DelaygateResume(int32_t pos);

/* ---- What a poll did ----
 *
 * The polls above answer 0 both for an end and for a call they refuse. A
 * caller that must tell the two apart (the C++ layer does) polls through a
 * status form instead: the same poll, with the same effect on the timer,
 * the same clock readings and the same misuse reports, answering one of
 * the DELAYGATE_STATUS_ values. `how` is a sum of DELAYGATE_POLL_ flags
 * (other bits are ignored); `now` is read only with DELAYGATE_POLL_AT. */
/* NOLINTBEGIN(cppcoreguidelines-macro-usage) */
#define DELAYGATE_STATUS_RUNNING (-1) /* the delay or period runs: the poll answered -1 */
#define DELAYGATE_STATUS_OVER 0       /* an end, a cancel, or a delay over when armed */
#define DELAYGATE_STATUS_MISUSE 1     /* misuse, told to the handler, and no end taken */

#define DELAYGATE_POLL_EVERY 1     /* a periodic poll (DelaygateEvery), not a delay */
#define DELAYGATE_POLL_AT 2        /* judged at `now` (the ...At form), not a clock reading */
#define DELAYGATE_POLL_NO_CANCEL 4 /* hsec 0 is a delay or period of 0, misuse, not a cancel */
/* NOLINTEND(cppcoreguidelines-macro-usage) */

/* Delaygate or DelaygateEvery on slot pos, as a status. With
 * DELAYGATE_POLL_AT the slot is judged at `now`, as the ...At operations
 * judge a timer; a `now` outside the day is told with the slot number. */
DELAYGATE_API int32_t DelaygateStatus(int32_t pos, int32_t hsec, int32_t now, int32_t how);

/* DelaygateTimerPoll, DelaygateTimerEvery or their ...At forms, as a
 * status. A NULL timer is misuse.
 *
 * For both: a poll never takes an end without answering it as one. A
 * running timer whose end has come, polled with a delay or period that is
 * misuse (told), reports that end as DELAYGATE_STATUS_OVER and is left
 * idle, as the plain poll leaves it; MISUSE means the call changed nothing
 * (an idle timer stays idle). */
DELAYGATE_API int32_t DelaygateTimerStatus(DelaygateTimer *timer, int32_t hsec, int32_t now,
                                           int32_t how);

/* ---- Delays and periods of days ----
 *
 * The status forms for delays and periods of up to DELAYGATE_MAX_LONG (16
 * days), on slot pos or on a timer of the caller's, in the same 4 bytes.
 * Each is DelaygateStatus (or DelaygateTimerStatus) with a longer limit:
 * the same `how` flags, answers, clock readings and misuse reports, and a
 * delay or period of up to half a day is exactly that poll. Over
 * DELAYGATE_MAX_LONG, or below 0, is misuse (DELAYGATE_MISUSE_DELAY or
 * _PERIOD), as for the status forms.
 *
 * One over half a day keeps its end as a time of day and a day, counted
 * around a cycle of 32 days, and is judged by readings that have their day
 * as well:
 *
 *  - Where the time base keeps a date (the hosts' local base, by the local
 *    date; the steady base, by its count; Arduino's millis(), which must
 *    be read at least every 24.8 days on cores with atomics and every 49.7
 *    on the others, to see its wraps), or a counting clock is installed,
 *    every reading of it has its day. The first poll at or after the end
 *    answers it, whatever the gap between polls, as long as one comes
 *    less than 16 days after the end (one exactly 16 days after takes it
 *    for an end still ahead); none answers it early. Remaining and next-due tell the true time left. A period
 *    answers one end for a late poll and keeps its phase. A step of the
 *    local wall clock moves the end by the step, as long as the end then
 *    lies at most 16 days ahead and less than 16 days behind: a larger
 *    step back ends it at the next poll, a larger step forward leaves it
 *    running, by the ring of 32 days.
 *  - Where the clock is the time of day alone (the application's
 *    ReadClock on bare metal, a clock chosen with DelaygateUseClock), a
 *    reading is given the day that puts it within half a day of the
 *    latest reading with a day, as a `now` is (see one reading per pass).
 *    So some reading for days (a poll or query of a timer of days, or
 *    DelaygateNow) must come at least every 12 hours while one runs, and
 *    DelaygateNextDue and DelaygateTimersNextDueAt never answer more than
 *    half a day for one. Break the rule and a timer of days ends a whole
 *    day or more late or early (by the day the gap lost or gained), without
 *    a word.
 *
 * The plain polls and the status forms keep their answers for a delay or
 * period over half a day given to them; polling a timer that runs a delay
 * of days with them follows it to its end, and at that end a plain periodic
 * poll re-arms with its own hsec. A program that never calls these two,
 * and never resumes a paused timer, links none of their code. */
DELAYGATE_API int32_t DelaygateLong(int32_t pos, int32_t hsec, int32_t now, int32_t how);
DELAYGATE_API int32_t DelaygateTimerLong(DelaygateTimer *timer, int32_t hsec, int32_t now,
                                         int32_t how);

/* ---- Running or idle ----
 *
 * -1 while the timer (or slot pos) runs: armed and not paused, its end
 * come or not; 0 when it is idle or paused (DelaygateTimerPaused tells
 * those apart), for a NULL timer and for a slot out of range (both told).
 * Remaining answers 0 both for an idle timer and for one whose end has
 * come and not yet been reported: this tells them apart. Reads no clock. */
DELAYGATE_API int32_t DelaygateRunning(int32_t pos);
DELAYGATE_API int32_t DelaygateTimerRunning(const DelaygateTimer *timer);

/* ---- Misuse that speaks ----
 *
 * A call that cannot be served as asked still answers as it always did
 * (0, and nothing changed), which a caller cannot tell from a delay that is
 * over. A misuse handler hears of it: every operation calls the handler
 * once for such a call, with a DELAYGATE_MISUSE_ code, the slot number
 * (-1 for a timer of the caller's) and the hsec given (for
 * DELAYGATE_MISUSE_NOW, the `now` given; for DELAYGATE_MISUSE_CLOCK, the
 * reading). It reports the first problem it finds, in this order: the slot
 * or timer, `now`, the delay or period; a chosen clock's bad reading is
 * told as well, when the call reads the clock.
 * Valid calls never call it, cancels (hsec 0) and queries of idle timers
 * included; a delay or period is checked on every poll that passes one,
 * armed or not. The handler may be called from any thread or interrupt
 * that polls.
 *
 * A handler may call any operation of the library. A misuse it makes
 * itself, deeper in the stack than the call that told it, is not told
 * (that would call the handler again, without end): the call answers as
 * usual. On hosts this holds per thread; on a chip with no operating
 * system it holds for the core, so an interrupt that misuses the library
 * while the main loop's handler runs is not told either.
 *
 * A handler may leave by a C++ exception, on every platform with an
 * operating system: the library forgets it on the exception's way out,
 * and every misuse after it is told. A handler may leave by longjmp, as C
 * test frameworks do: then call DelaygateOnMisuse again (with the same
 * handler, say) before the next misuse may come, and every misuse after
 * it is told. Without that call, a misuse made from no deeper in the
 * stack than the one whose handler left is still told, and one made
 * deeper is taken for that handler's own. None of this depends on how the
 * program is built (unwind tables or not), nor on the library being
 * static or shared.
 *
 * DelaygateOnMisuse installs `handler` (NULL: none, the default) and
 * returns the one it replaces. */
typedef void (*DelaygateMisuseHandler)(int32_t what, int32_t pos, int32_t hsec);
DELAYGATE_API DelaygateMisuseHandler DelaygateOnMisuse(DelaygateMisuseHandler handler);

/* ---- The common case inline ----
 *
 * A pass over many timers against one reading is mostly polls of timers
 * that run, with a valid delay, whose deadline lies ahead: the answer is
 * -1 and nothing changes. Where the compiler gives a lock-free atomic load
 * (GCC and Clang on hosts and 32-bit cores with atomics), the header
 * judges that case itself, in one load, the half-day rule and a compare,
 * and calls the library for everything else: arming, an end, a cancel,
 * misuse, and any state of the word it does not know. The At operations,
 * and DelaygateTimerStatus and DelaygateTimerLong with DELAYGATE_POLL_AT,
 * go this way; they stay
 * exported functions too (taking their address gives the exported one).
 * Define DELAYGATE_NO_INLINE to call the library every time: on a clock
 * that counts (a counting clock, the steady base) every timer is one of
 * days, which the check never answers, so a program there saves it.
 *
 * The word layout this reads is part of the ABI from 1.4 on: a word whose
 * top seven bits are 1000000 (bit 31 set, bits 25 to 30 clear) is a
 * running timer, and bits 0 to 24 are its deadline in hundredths from the
 * start of the day it was armed in. Every other pattern belongs to the
 * library (a paused timer is one): the inline check never takes one for a
 * running timer. */
#if !defined(DELAYGATE_NO_INLINE) && defined(__GNUC__) && defined(__SIZEOF_INT__) && \
    __SIZEOF_INT__ == 4 && defined(__GCC_ATOMIC_INT_LOCK_FREE) && __GCC_ATOMIC_INT_LOCK_FREE == 2 && \
    defined(__ATOMIC_ACQUIRE)
/* NOLINTBEGIN(cppcoreguidelines-macro-usage) */
#define DELAYGATE_INLINE_POLLS 1
#ifdef __cplusplus
#define DELAYGATE_INLINE_ static inline
#define DELAYGATE_U32_(value) static_cast<uint32_t>(value)
#define DELAYGATE_NULL_ nullptr
#else
#define DELAYGATE_INLINE_ static __inline__
#define DELAYGATE_U32_(value) ((uint32_t)(value))
#define DELAYGATE_NULL_ 0
#endif
/* NOLINTEND(cppcoreguidelines-macro-usage) */

/* 1 when the poll of `timer` with `hsec` at `now` is the common case: it
 * runs, hsec is a valid delay or period (1 .. longest), `now` a reading of
 * the day, and the deadline lies ahead; 0 when the library must look. */
DELAYGATE_INLINE_ int DelaygateRunsAhead_(const DelaygateTimer *timer, int32_t hsec, int32_t now,
                                          uint32_t longest) {
    const uint32_t kRunningState = 0x80000000UL;
    const uint32_t kHalfDay = 4320000UL;
    const uint32_t kDay = 8640000UL;
    uint32_t ahead = 0;
    if (timer == DELAYGATE_NULL_ || DELAYGATE_U32_(hsec) - 1U >= longest ||
        DELAYGATE_U32_(now) >= kDay) {
        return 0;
    }
    /* How far the deadline lies past the reading, less one, in one
     * subtraction that also takes off the running state. For a running
     * word it lies below half a day when the deadline is ahead on the same
     * day, and from a day up to two days when the half-day rule takes the
     * reading to be the next day's and the deadline is still ahead. An idle
     * word, any other state, or a deadline reached falls outside both. */
    ahead = __atomic_load_n(&timer->state_, __ATOMIC_ACQUIRE) -
            (kRunningState + DELAYGATE_U32_(now) + 1U);
    return (ahead < kHalfDay || ahead - kDay < kDay - 1U) ? 1 : 0;
}

DELAYGATE_INLINE_ int32_t DelaygateTimerPollAtInline_(DelaygateTimer *timer, int32_t hsec,
                                                      int32_t now) {
    return DelaygateRunsAhead_(timer, hsec, now, DELAYGATE_MAX_DELAY) != 0
               ? -1
               : (DelaygateTimerPollAt)(timer, hsec, now);
}

DELAYGATE_INLINE_ int32_t DelaygateTimerEveryAtInline_(DelaygateTimer *timer, int32_t hsec,
                                                       int32_t now) {
    return DelaygateRunsAhead_(timer, hsec, now, DELAYGATE_MAX_PERIOD) != 0
               ? -1
               : (DelaygateTimerEveryAt)(timer, hsec, now);
}

DELAYGATE_INLINE_ int32_t DelaygateTimerStatusInline_(DelaygateTimer *timer, int32_t hsec,
                                                      int32_t now, int32_t how) {
    return (how & DELAYGATE_POLL_AT) != 0 &&
                   DelaygateRunsAhead_(timer, hsec, now, DELAYGATE_MAX_DELAY) != 0
               ? DELAYGATE_STATUS_RUNNING
               : (DelaygateTimerStatus)(timer, hsec, now, how);
}

/* A word of days keeps its end with its day, which the check above never
 * takes for a running timer: the library judges it. Only a delay of up to
 * half a day given to this form, which runs as a plain deadline, is judged
 * here. */
DELAYGATE_INLINE_ int32_t DelaygateTimerLongInline_(DelaygateTimer *timer, int32_t hsec,
                                                    int32_t now, int32_t how) {
    return (how & DELAYGATE_POLL_AT) != 0 &&
                   DelaygateRunsAhead_(timer, hsec, now, DELAYGATE_MAX_LONG) != 0
               ? DELAYGATE_STATUS_RUNNING
               : (DelaygateTimerLong)(timer, hsec, now, how);
}

/* NOLINTBEGIN(cppcoreguidelines-macro-usage): the exported names, inline */
#define DelaygateTimerPollAt(timer, hsec, now) DelaygateTimerPollAtInline_(timer, hsec, now)
#define DelaygateTimerEveryAt(timer, hsec, now) DelaygateTimerEveryAtInline_(timer, hsec, now)
#define DelaygateTimerStatus(timer, hsec, now, how) \
    DelaygateTimerStatusInline_(timer, hsec, now, how)
#define DelaygateTimerLong(timer, hsec, now, how) DelaygateTimerLongInline_(timer, hsec, now, how)
/* NOLINTEND(cppcoreguidelines-macro-usage) */
#endif

#ifdef __cplusplus
}
#endif

#endif /* DELAYGATE_DELAYGATE_H */
