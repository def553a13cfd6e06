// delaygate for C++17: the polled delay timer with std::chrono durations.
//
// Header-only over the C API in <delaygate/delaygate.h>; for hosts and
// microcontroller builds with a C++ standard library (it needs <chrono>).
// No exceptions, no heap: every operation is noexcept.
//
// A duration becomes whole hundredths of a second. An integer duration is
// rounded up: 5 ms is 1 hundredth, 1001 ms is 101. A floating-point
// duration that is a whole number of hundredths up to its type's rounding
// error is that number (0.1 s as a double or a float is 10, though neither
// type holds 0.1 exactly); any other rounds up too (0.30001 s is 31).
//
// after(d) never ends before d has passed on the clock. A clock reading is
// the hundredth it falls in, so a delay of h hundredths ends between h - 1
// and h hundredths after the call that arms it; after() arms one hundredth
// more than d rounded up, and so ends no sooner than d and no later than a
// hundredth after d rounded up (plus the time until the loop polls again):
// after(100ms) between 100 and 110 ms after the call, after(1001ms)
// between 1010 and 1020 ms.
//
// every(d) times a period of d rounded up to whole hundredths, and keeps
// the phase of that period: its n-th end lies within a hundredth of n
// periods after the arming call, and the ends never drift from that. A d
// that is not a whole number of hundredths runs slower than d itself:
// every(15ms) ends every 20 ms, every(33333us) every 40 ms (25 a second).
// Give a period in whole hundredths (10 ms steps) to have it exactly.
//
// Delays and periods run up to DELAYGATE_MAX_LONG, 16 days (after() up to a
// hundredth less), across any number of midnights: where the time base
// keeps a date (the hosts' local and steady bases, Arduino's millis()) a
// timer of days ends at its point however seldom it is polled; where the
// clock is the time of day alone, it must be polled (or the library read
// by now()) at least every 12 hours. Beyond that, and a NaN duration (told
// as INT32_MIN), is misuse: the misuse handler hears of it with the
// hundredths the call gave the library, and the answer is false, as for any
// misuse, unless the call finds a running timer's end, which is answered
// true.
//
//   delaygate::Timer blink;              // idle; static, member or stack
//   for (;;) {
//       if (blink.every(500ms)) toggle_led();
//   }
#ifndef DELAYGATE_DELAYGATE_HPP
#define DELAYGATE_DELAYGATE_HPP

#if !defined(__cplusplus) || (__cplusplus < 201703L && !(defined(_MSVC_LANG) && _MSVC_LANG >= 201703L))
#error "<delaygate/delaygate.hpp> needs C++17 or later (-std=c++17); from C or older C++, include <delaygate/delaygate.h>"
#else

#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <ratio>
#include <type_traits>

#include "delaygate/delaygate.h"

namespace delaygate {

// The timer's own unit: hundredths of a second.
using hundredths = std::chrono::duration<std::int32_t, std::centi>;

// A reading of the time base, from now(): what the timers compare against.
class instant {
public:
    constexpr instant() noexcept = default;
    constexpr explicit instant(hundredths since_midnight) noexcept : since_(since_midnight) {}
    // Hundredths since the time base's midnight: 0 .. 8639999.
    [[nodiscard]] constexpr hundredths since_midnight() const noexcept { return since_; }

private:
    hundredths since_{0};
};

// One clock reading, for a pass that judges many timers against it
// (DelaygateNow). An arming call armed from it arms from that instant: a
// delay armed late in a long pass ends up to the pass's length early.
[[nodiscard]] inline instant now() noexcept { return instant(hundredths(DelaygateNow())); }

// Makes every clock reading of the library go through `clock` (a function
// giving hundredths of its day, 0 .. 8639999; a captureless lambda will
// do) and answers the clock it replaces. nullptr stands for the build's
// own time base: DelaygateLocalClock and, on hosts, DelaygateSteadyClock
// are ready. Timers that run when the clock changes move by the difference
// between the two clocks.
inline DelaygateClock use_clock(DelaygateClock clock) noexcept { return DelaygateUseClock(clock); }

namespace detail {

// True for a NaN count; integer counts never are.
template <typename Rep, typename Period>
constexpr bool IsNaN(std::chrono::duration<Rep, Period> d) noexcept {
    if constexpr (std::chrono::treat_as_floating_point_v<Rep>) {
        return !(d.count() <= d.count()); // false only for NaN; no exact float compare
    } else {
        return false;
    }
}

// What the library is told for a NaN duration: a value no delay or period
// can have.
constexpr std::int32_t kNaNArgument = std::numeric_limits<std::int32_t>::min();

// d in whole hundredths: rounded up, except that a floating count within
// its type's rounding error of a whole number is that number. Beyond the
// range of int32_t, clamped to it (far over the longest delay, so the
// library reports it). d must not be NaN.
// An integer d whose count in hundredths fits 64 bits: converted exactly,
// in integer arithmetic, with no floating point on the way.
template <typename Rep, typename Period>
constexpr bool FitsInWideHundredths(std::chrono::duration<Rep, Period> d) noexcept {
    using per = std::ratio_divide<Period, std::centi>; // hundredths per tick: num / den
    constexpr std::intmax_t limit = std::numeric_limits<std::int64_t>::max() / per::num;
    if constexpr (std::is_signed_v<Rep>) {
        const std::intmax_t count = d.count();
        return count <= limit && count >= -limit;
    } else {
        return static_cast<std::uintmax_t>(d.count()) <= static_cast<std::uintmax_t>(limit);
    }
}

template <typename Rep, typename Period>
constexpr std::int32_t ToHundredths(std::chrono::duration<Rep, Period> d) noexcept {
    if constexpr (!std::chrono::treat_as_floating_point_v<Rep>) {
        if (FitsInWideHundredths(d)) {
            using wide = std::chrono::duration<std::int64_t, std::centi>;
            const std::int64_t whole = std::chrono::ceil<wide>(d).count();
            constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
            constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max();
            return static_cast<std::int32_t>(whole < lowest ? lowest : whole > highest ? highest : whole);
        }
    }
    using wide = std::chrono::duration<long double, std::centi>;
    const long double exact = std::chrono::duration_cast<wide>(d).count();
    constexpr long double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr long double highest = std::numeric_limits<std::int32_t>::max();
    if (exact <= lowest) {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (exact >= highest) {
        return std::numeric_limits<std::int32_t>::max();
    }
    auto whole = static_cast<std::int32_t>(exact); // toward zero
    if constexpr (std::chrono::treat_as_floating_point_v<Rep>) {
        // A few units in the last place of Rep, relative to the count: the
        // error of holding a decimal count such as 0.1 in binary.
        constexpr long double ulps = 4 * static_cast<long double>(std::numeric_limits<Rep>::epsilon());
        const long double slack = (exact < 0 ? -exact : exact) * ulps;
        if (exact - static_cast<long double>(whole) <= slack &&
            static_cast<long double>(whole) - exact <= slack) {
            return whole;
        }
        if (static_cast<long double>(whole) + 1 - exact <= slack) {
            return whole + 1;
        }
    }
    if (static_cast<long double>(whole) < exact) {
        ++whole;
    }
    return whole;
}

// after() and every() sit in the loops that poll: inlined where the
// compiler lets us say so, so that a pass at -O2 pays no call per timer
// (the duration then folds to a constant, and the header's inline check
// does the rest).
#if defined(__GNUC__)
#define DELAYGATE_POLL_INLINE_ __attribute__((always_inline)) inline // NOLINT(cppcoreguidelines-macro-usage)
#else
#define DELAYGATE_POLL_INLINE_ inline // NOLINT(cppcoreguidelines-macro-usage)
#endif

// True for hundredths that only the forms for days time: over half a day.
// Every other duration goes to the status forms, which answer it as the
// forms for days would, so that a program whose durations are all half a
// day or less links none of the code for days.
constexpr bool OfDays(std::int32_t h) noexcept { return h > DELAYGATE_MAX_DELAY; }

// A status poll of slot pos on the clock, by the form that times h.
DELAYGATE_POLL_INLINE_ std::int32_t SlotPoll(std::int32_t pos, std::int32_t h, std::int32_t how) noexcept {
    return OfDays(h) ? DelaygateLong(pos, h, 0, how) : DelaygateStatus(pos, h, 0, how);
}

// The hundredths after(d) arms for a positive d of h whole hundredths: one
// more, since the arming reading may lie up to a hundredth after the call.
// A clamped h stays as it is (misuse either way).
constexpr std::int32_t NeverEarly(std::int32_t h) noexcept {
    return h < std::numeric_limits<std::int32_t>::max() ? h + 1 : h;
}

// The common body of every after(): `status` is the library's status poll
// of the timer with a delay in hundredths and DELAYGATE_POLL_ flags. True
// for an end the library reports as one, misuse or not: a running delay's
// end is never lost. A delay of zero or less is over at once: the poll
// gets 0, which cancels.
template <typename Rep, typename Period, typename Status>
DELAYGATE_POLL_INLINE_ bool After(std::chrono::duration<Rep, Period> d, Status status) noexcept {
    std::int32_t h = kNaNArgument;
    if (!IsNaN(d)) {
        h = ToHundredths(d);
        h = h > 0 ? NeverEarly(h) : 0;
    }
    return status(h, 0) == DELAYGATE_STATUS_OVER;
}

// The common body of every every(). A period of zero is misuse, not a
// cancel, and the library is told the period as the caller gave it.
template <typename Rep, typename Period, typename Status>
DELAYGATE_POLL_INLINE_ bool Every(std::chrono::duration<Rep, Period> d, Status status) noexcept {
    const std::int32_t h = IsNaN(d) ? kNaNArgument : ToHundredths(d);
    return status(h, DELAYGATE_POLL_EVERY | DELAYGATE_POLL_NO_CANCEL) == DELAYGATE_STATUS_OVER;
}

} // namespace detail

// A timer of the caller's own: 4 bytes, idle when zero-initialised, so a
// static, member or stack Timer needs no set-up. It behaves as a numbered
// slot does in every respect (threads, interrupts, midnight, phase).
//
// Not copyable: a copy of a running timer would be a second timer with the
// same deadline, and its end would be reported twice. Movable: a move hands
// the delay on and leaves the source idle (do not move a timer that other
// threads poll at the time).
class Timer {
    // The library's status poll of a timer, on the clock or at a reading:
    // what After and Every in detail call with a delay and flags.
    struct StatusPoll {
        DelaygateTimer* timer;
        std::int32_t now;
        std::int32_t at; // DELAYGATE_POLL_AT, or 0 on the clock
        // Inlined like After and Every, so that a constant duration picks
        // its form at compile time: a program whose durations are all half
        // a day or less links none of the code for days, however many
        // timers call it.
        DELAYGATE_POLL_INLINE_ std::int32_t operator()(std::int32_t h, std::int32_t how) const noexcept {
            return detail::OfDays(h) ? DelaygateTimerLong(timer, h, now, how | at)
                                     : DelaygateTimerStatus(timer, h, now, how | at);
        }
    };
    StatusPoll Poll() noexcept { return StatusPoll{&timer_, 0, 0}; }
    StatusPoll PollAt(instant at) noexcept {
        return StatusPoll{&timer_, at.since_midnight().count(), DELAYGATE_POLL_AT};
    }

public:
    constexpr Timer() noexcept = default;
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    Timer(Timer&& other) noexcept : timer_(other.release()) {}
    Timer& operator=(Timer&& other) noexcept {
        if (this != &other) {
            timer_ = other.release();
        }
        return *this;
    }
    ~Timer() = default;

    // True once when a delay of d is over, never before d has passed and
    // within a hundredth after d rounded up to whole hundredths; the call
    // after that arms again. d matters only on the call that arms. A
    // d of zero or less is over at once: true, and the timer is left idle
    // (a running delay is cancelled). A d of 16 days or more, or NaN, is
    // misuse: the misuse handler hears of it, and the answer is false,
    // unless the timer runs and its end has come: that end is answered
    // true, and the timer is left idle.
    template <typename Rep, typename Period>
    bool after(std::chrono::duration<Rep, Period> d) noexcept {
        return detail::After(d, Poll());
    }
    // The same, judged against `at` from now() instead of the clock. An
    // `at` outside the day is misuse: told, the timer untouched, and false.
    template <typename Rep, typename Period>
    bool after(std::chrono::duration<Rep, Period> d, instant at) noexcept {
        return detail::After(d, PollAt(at));
    }

    // True once per period of d rounded up to whole hundredths, on the
    // phase of that period (the next deadline is the last one plus whole
    // periods), each end within a hundredth of its point. A period of zero
    // or less, over 16 days, or NaN is misuse: the handler hears of it, and
    // the answer is false, unless the timer runs and its end has come: that
    // end is answered true, and the timer, which cannot run on with that
    // period, is left idle.
    template <typename Rep, typename Period>
    bool every(std::chrono::duration<Rep, Period> d) noexcept {
        return detail::Every(d, Poll());
    }
    template <typename Rep, typename Period>
    bool every(std::chrono::duration<Rep, Period> d, instant at) noexcept {
        return detail::Every(d, PollAt(at));
    }

    // Time left until the end: at least 1 hundredth while it runs, 0 when
    // idle or due (running() tells those two apart).
    [[nodiscard]] hundredths remaining() const noexcept {
        return hundredths(DelaygateTimerRemaining(&timer_));
    }
    [[nodiscard]] hundredths remaining(instant at) const noexcept {
        return hundredths(DelaygateTimerRemainingAt(&timer_, at.since_midnight().count()));
    }

    // Time left until the deadline at `at`, as next_due over one timer:
    // none while idle, 0 when due.
    [[nodiscard]] std::optional<hundredths> next_due(instant at) const noexcept {
        const std::int32_t left = DelaygateTimersNextDueAt(&timer_, 1, at.since_midnight().count());
        return left < 0 ? std::nullopt : std::optional<hundredths>(hundredths(left));
    }

    // Pauses a running timer, keeping the time it has left; while paused,
    // after and every answer false and change nothing, and remaining()
    // answers the time kept. Idle or paused timers are left as they are.
    void pause() noexcept { DelaygateTimerPause(&timer_); }
    void pause(instant at) noexcept { DelaygateTimerPauseAt(&timer_, at.since_midnight().count()); }
    // Runs a paused timer again, to the time kept from now (or from `at`).
    void resume() noexcept { DelaygateTimerResume(&timer_); }
    void resume(instant at) noexcept {
        DelaygateTimerResumeAt(&timer_, at.since_midnight().count());
    }
    [[nodiscard]] bool paused() const noexcept { return DelaygateTimerPaused(&timer_) != 0; }
    // True while the timer runs (armed and not paused), its end come or
    // not; false when it is idle or paused. Reads no clock.
    [[nodiscard]] bool running() const noexcept { return DelaygateTimerRunning(&timer_) != 0; }

    // Leaves the timer idle, paused or not.
    void cancel() noexcept { DelaygateTimerCancel(&timer_); }

private:
    DelaygateTimer release() noexcept {
        const DelaygateTimer held = timer_;
        cancel();
        return held;
    }

    DelaygateTimer timer_{};
};

static_assert(sizeof(Timer) == 4, "a Timer is 4 bytes");

// The least time left over a range of Timers (an array, a std::vector,
// anything a range-for walks), judged at `at`: none when no timer runs, 0
// when one is due. A loop over timers of its own may sleep this long. An
// `at` outside the day is misuse: told once, and the answer is 0, so that
// a loop that sleeps on it never sleeps for ever.
template <typename Range>
[[nodiscard]] std::optional<hundredths> next_due(const Range& timers, instant at) noexcept {
    // An empty array judges `at` alone: -1, or 0 for misuse.
    const std::int32_t reading = at.since_midnight().count();
    if (DelaygateTimersNextDueAt(nullptr, 0, reading) == 0) {
        return hundredths(0);
    }
    std::optional<hundredths> least;
    for (const Timer& timer : timers) {
        const std::optional<hundredths> left = timer.next_due(at);
        if (left && (!least || *left < *least)) {
            least = left;
        }
    }
    return least;
}

// The same, at a reading of the clock. A chosen clock that reads outside
// the day is told once (by the reading), and the answer is 0.
template <typename Range>
[[nodiscard]] std::optional<hundredths> next_due(const Range& timers) noexcept {
    const std::int32_t reading = DelaygateNow();
    if (reading < 0) {
        return hundredths(0);
    }
    return next_due(timers, instant(hundredths(reading)));
}

// The numbered slots, with durations. Slot pos as for Delaygate and
// DelaygateEvery; the rules for d are Timer::after's and Timer::every's,
// and a slot out of range is misuse: told, and false.
template <typename Rep, typename Period>
bool after(std::int32_t pos, std::chrono::duration<Rep, Period> d) noexcept {
    return detail::After(d, [pos](std::int32_t h, std::int32_t how) { return detail::SlotPoll(pos, h, how); });
}

template <typename Rep, typename Period>
bool every(std::int32_t pos, std::chrono::duration<Rep, Period> d) noexcept {
    return detail::Every(d, [pos](std::int32_t h, std::int32_t how) { return detail::SlotPoll(pos, h, how); });
}

} // namespace delaygate

#endif // C++17

#endif
