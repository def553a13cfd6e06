// A loop that sleeps on next-due, on the fake clock driven by hand: it
// asks how long it may sleep, lets exactly that pass, and polls. Every
// delay and period of days must end at its point, to the hundredth, and the
// loop must never spin. Where the clock keeps no date, next-due never
// answers more than half a day, the longest such a clock may go unread.
// Three loops: timers of the program's own, numbered slots, and the C++
// layer's timers.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "delaygate/delaygate.h"
#include "delaygate/delaygate.hpp"
#include "fake_clock.h"

namespace {

using fakeclock::At;

constexpr uint64_t kDay = 8640000;
constexpr uint64_t kHour = 360000;
constexpr int32_t kHalfDay = 4320000;

#ifdef DELAYGATE_TEST_DATED_FAKE
constexpr bool kBaseKeepsDate = true;
#else
constexpr bool kBaseKeepsDate = false;
#endif

// One timer of the loop: a delay or a period, and the ends it reported.
struct Timed {
    const char* what;
    uint64_t hsec;
    bool periodic;
    std::vector<uint64_t> ends;
};

std::vector<Timed> Mix() {
    return {{"2 days", 2 * kDay, false, {}},
            {"3 days", 3 * kDay, false, {}},
            {"36 hours", 36 * kHour, false, {}},
            {"a daily period", kDay, true, {}},
            {"15 days", 15 * kDay, false, {}}};
}

// The ends each timer should have reported by `until`, armed at `start`.
std::vector<uint64_t> Expected(const Timed& t, uint64_t start, uint64_t until) {
    std::vector<uint64_t> ends;
    for (uint64_t end = start + t.hsec; end <= until; end += t.hsec) {
        ends.push_back(end);
        if (!t.periodic) {
            break;
        }
    }
    return ends;
}

// The loop: at `start`, arms every timer with arm(k); then until `until`
// asks nextDue() how long it may sleep, lets that pass and polls every
// timer still running with poll(k), which answers true at an end.
template <typename Arm, typename NextDue, typename Poll>
void RunLoop(std::vector<Timed>& timers, uint64_t start, uint64_t until, bool keepsDate, Arm arm,
             NextDue nextDue, Poll poll) {
    fakeclock::SetSince(start);
    std::vector<bool> running(timers.size(), true);
    for (size_t k = 0; k < timers.size(); ++k) {
        arm(k);
    }
    uint64_t t = start;
    int idle = 0; // passes in a row with no time passing and no end
    for (int pass = 0; pass < 10000 && t < until; ++pass) {
        const int32_t due = nextDue();
        ASSERT_GE(due, 0) << "a timer runs at " << t - start;
        if (!keepsDate) {
            ASSERT_LE(due, kHalfDay) << "at " << t - start << ": a clock with no date must be read again";
        }
        t += static_cast<uint64_t>(due);
        fakeclock::SetSince(t);
        bool ended = false;
        for (size_t k = 0; k < timers.size(); ++k) {
            if (running[k] && poll(k)) {
                timers[k].ends.push_back(t);
                running[k] = timers[k].periodic;
                ended = true;
            }
        }
        idle = due == 0 && !ended ? idle + 1 : 0;
        ASSERT_LT(idle, 2) << "the loop spins at " << t - start;
    }
    for (const Timed& timer : timers) {
        EXPECT_EQ(timer.ends, Expected(timer, start, until)) << timer.what;
    }
}

class SleepingLoop : public ::testing::TestWithParam<bool> {
protected:
    // With the parameter set, the loop reads a clock chosen at run time,
    // which gives the time of day alone.
    void SetUp() override {
        for (int32_t pos = 0; pos < 100; ++pos) {
            Delaygate(pos, 0);
        }
        if (GetParam()) {
            previous_ = DelaygateUseClock([] { return ClockHundredths(ReadClock()); });
        }
    }
    void TearDown() override {
        if (GetParam()) {
            DelaygateUseClock(previous_);
        }
    }
    static bool KeepsDate() { return kBaseKeepsDate && !GetParam(); }

private:
    DelaygateClock previous_ = nullptr;
};

const uint64_t kStart = 3 * kDay + At(9, 17, 23, 45);
const uint64_t kUntil = kStart + 17 * kDay;

TEST_P(SleepingLoop, OwnTimersEndAtTheirPoints) {
    std::vector<Timed> timers = Mix();
    DelaygateTimer own[5] = {};
    auto how = [&](size_t k) { return timers[k].periodic ? DELAYGATE_POLL_EVERY : 0; };
    RunLoop(
        timers, kStart, kUntil, KeepsDate(),
        [&](size_t k) {
            ASSERT_EQ(DelaygateTimerLong(&own[k], static_cast<int32_t>(timers[k].hsec), 0, how(k)),
                      DELAYGATE_STATUS_RUNNING);
        },
        [&] { return DelaygateTimersNextDueAt(own, 5, DelaygateNow()); },
        [&](size_t k) {
            return DelaygateTimerLong(&own[k], static_cast<int32_t>(timers[k].hsec), 0, how(k)) ==
                   DELAYGATE_STATUS_OVER;
        });
}

TEST_P(SleepingLoop, NumberedSlotsEndAtTheirPoints) {
    std::vector<Timed> timers = Mix();
    auto how = [&](size_t k) { return timers[k].periodic ? DELAYGATE_POLL_EVERY : 0; };
    auto pos = [](size_t k) { return static_cast<int32_t>(10 + k); };
    RunLoop(
        timers, kStart, kUntil, KeepsDate(),
        [&](size_t k) {
            ASSERT_EQ(DelaygateLong(pos(k), static_cast<int32_t>(timers[k].hsec), 0, how(k)),
                      DELAYGATE_STATUS_RUNNING);
        },
        [] { return DelaygateNextDue(); },
        [&](size_t k) {
            return DelaygateLong(pos(k), static_cast<int32_t>(timers[k].hsec), 0, how(k)) ==
                   DELAYGATE_STATUS_OVER;
        });
}

TEST_P(SleepingLoop, CxxTimersEndAtTheirPoints) {
    using std::chrono::hours;
    std::vector<Timed> timers = Mix();
    delaygate::Timer own[5];
    // after(d) arms a hundredth more than d, so that it never ends early.
    for (Timed& t : timers) {
        t.hsec += t.periodic ? 0 : 1;
    }
    auto call = [&](size_t k) {
        const hours d(static_cast<int64_t>((timers[k].hsec - (timers[k].periodic ? 0 : 1)) / kHour));
        return timers[k].periodic ? own[k].every(d) : own[k].after(d);
    };
    RunLoop(
        timers, kStart, kUntil, KeepsDate(), [&](size_t k) { ASSERT_FALSE(call(k)); },
        [&] {
            const std::optional<delaygate::hundredths> due = delaygate::next_due(own);
            return due ? due->count() : -1;
        },
        call);
}

INSTANTIATE_TEST_SUITE_P(BothClocks, SleepingLoop, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("ChosenClock") : std::string("TimeBase");
                         });

} // namespace
