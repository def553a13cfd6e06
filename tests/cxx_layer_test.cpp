// The C++ layer against the fake clock: rounding of any duration up to
// whole hundredths (and one more for a delay, which never ends early),
// Timer's after, every, remaining, running and cancel, delays and periods
// of days, one reading per pass through now(), and the numbered forms.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "delaygate/delaygate.hpp"
#include "fake_clock.h"
#include "model/timer_model.h"

namespace {

using namespace std::chrono_literals;
using delaygate::hundredths;
using fakeclock::At;

// Four bytes leave room for one 32-bit word and nothing else, so a virtual function or an extra
// flag in Timer would stop the build here.
static_assert(sizeof(delaygate::Timer) == 4, "4 bytes");
static_assert(std::is_nothrow_default_constructible_v<delaygate::Timer>, "noexcept");
// Two copies of a running timer would each answer the same end, so one delay would be acted on
// twice. Ownership of a delay passes by moving instead.
static_assert(!std::is_copy_constructible_v<delaygate::Timer>, "a copy would duplicate a delay");
static_assert(!std::is_copy_assignable_v<delaygate::Timer>, "a copy would duplicate a delay");
static_assert(std::is_nothrow_move_constructible_v<delaygate::Timer>, "movable");

// Polled and cancelled in AfterIsTrueOnceThenArmsAgain. It outlives that test, hence the cancel
// there.
delaygate::Timer staticTimer; // idle, with no set-up call

// Total of misuse reports since SetUp. Clearing `reports` in the middle of a test leaves this
// total as it is, so the two can differ.
int told = 0;
struct Report {
    int32_t what;
    int32_t pos;
    int32_t value;
    // Lets EXPECT_EQ compare whole vectors of reports, which checks their number, order and
    // contents at once.
    bool operator==(const Report& other) const {
        return what == other.what && pos == other.pos && value == other.value;
    }
};
std::vector<Report> reports;
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Report. A failed comparison then shows the three values rather than raw bytes.
void PrintTo(const Report& r, std::ostream* out) {
    *out << "(" << r.what << ", " << r.pos << ", " << r.value << ")";
}
// The misuse handler is a plain function, so it records into variables of the file. It fails
// nothing by itself: a test that expects no misuse has to check `told` or `reports`.
void Count(int32_t what, int32_t pos, int32_t hsec) {
    ++told;
    reports.push_back(Report{what, pos, hsec});
}

// Also the values the handler hears for durations with no usable count: kMin for NaN, kMax for
// those too large for an int32_t.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

class CxxLayer : public ::testing::Test {
protected:
    // Numbered slots are shared by the whole process, so a delay left by another test would still
    // be running. A delay of 0 leaves a slot idle. The handler goes in last, with both records
    // already empty, so a test sees just its own reports.
    void SetUp() override {
        for (int32_t pos = 0; pos < 100; ++pos) {
            Delaygate(pos, 0);
        }
        fakeclock::Set(At(12, 0, 0));
        told = 0;
        reports.clear();
        previous_ = DelaygateOnMisuse(Count);
    }
    // Puts back the handler SetUp replaced, so nothing after the test reports into this file's
    // records.
    void TearDown() override { DelaygateOnMisuse(previous_); }

private:
    DelaygateMisuseHandler previous_ = nullptr;
};

// A reading is the hundredth it falls in: the call that arms may come up to
// a hundredth after it. So after(d) arms d rounded up plus one, and no
// delay ends before d has passed.
TEST_F(CxxLayer, AfterArmsOneHundredthMoreThanTheDurationRoundedUp) {
    struct Case {
        const char* what;
        hundredths armed; // the remaining time right after arming
        delaygate::Timer* timer;
    };
    // One timer per duration, with the fake clock standing still, so the time left read below is
    // exactly what was armed.
    delaygate::Timer timers[8];
    ASSERT_FALSE(timers[0].after(5ms));
    ASSERT_FALSE(timers[1].after(1001ms));
    ASSERT_FALSE(timers[2].after(10ms));
    ASSERT_FALSE(timers[3].after(1s));
    ASSERT_FALSE(timers[4].after(std::chrono::nanoseconds(1)));
    ASSERT_FALSE(timers[5].after(std::chrono::duration<double>(0.123)));
    ASSERT_FALSE(timers[6].after(12h));
    ASSERT_FALSE(timers[7].after(std::chrono::microseconds(10001)));
    // For example, 1001 ms is 100.1 hundredths, rounded up to 101 and armed as 102. 10001 us is
    // 1.0001 hundredths, rounded up to 2 and armed as 3. 10 ms is exactly 1 and arms 2.
    const Case cases[] = {
        {"5 ms", hundredths(2), &timers[0]},      {"1001 ms", hundredths(102), &timers[1]},
        {"10 ms", hundredths(2), &timers[2]},     {"1 s", hundredths(101), &timers[3]},
        {"1 ns", hundredths(2), &timers[4]},      {"0.123 s", hundredths(14), &timers[5]},
        {"12 h", hundredths(4320001), &timers[6]}, {"10001 us", hundredths(3), &timers[7]},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.timer->remaining(), c.armed) << c.what;
    }
    EXPECT_EQ(told, 0);
}

TEST_F(CxxLayer, AfterIsTrueOnceThenArmsAgain) {
    delaygate::Timer timer;
    EXPECT_EQ(timer.remaining(), hundredths(0)) << "idle from the start";
    // Arms 251 hundredths: 250 for the duration and the one added, so the end lies at 12:00:02.51.
    EXPECT_FALSE(timer.after(2500ms));
    EXPECT_TRUE(timer.running());
    fakeclock::Set(At(12, 0, 2, 50));
    EXPECT_FALSE(timer.after(2500ms)) << "a call at 12:00:00.99 may have armed it";
    EXPECT_EQ(timer.remaining(), hundredths(1));
    fakeclock::Set(At(12, 0, 2, 51));
    EXPECT_EQ(timer.remaining(), hundredths(0));
    EXPECT_TRUE(timer.running()) << "due, its end not yet taken";
    // This poll takes the end and leaves the timer idle. The next one, at the same reading,
    // therefore starts a new delay instead of answering true again.
    EXPECT_TRUE(timer.after(2500ms));
    EXPECT_FALSE(timer.after(2500ms)) << "armed again";
    timer.cancel();
    EXPECT_EQ(timer.remaining(), hundredths(0));
    EXPECT_FALSE(timer.running()) << "idle";
    EXPECT_TRUE(timer.after(0ms)) << "a zero delay is over at once";
    EXPECT_TRUE(timer.after(-3s)) << "so is a negative one";
    EXPECT_EQ(timer.remaining(), hundredths(0)) << "and arms nothing";
    EXPECT_EQ(told, 0);
    // 384 h is 138240000 hundredths, the longest that can be armed, and the added hundredth takes
    // it one past that. Both calls are reported, since a refused call leaves nothing running that
    // could answer the second.
    EXPECT_FALSE(timer.after(384h)) << "16 days and a hundredth: misuse, never true";
    EXPECT_FALSE(timer.after(384h));
    EXPECT_FALSE(timer.running());
    EXPECT_EQ(told, 2);
    EXPECT_FALSE(staticTimer.after(1s));
    staticTimer.cancel();
}

TEST_F(CxxLayer, EveryKeepsThePhaseAndRefusesPeriodsItCannotTime) {
    delaygate::Timer timer;
    fakeclock::Set(At(23, 59, 59, 0));
    EXPECT_FALSE(timer.every(400ms));
    // Armed at 23:59:59.00, the period has its points at 59.40, 59.80 and 00:00:00.20. This poll
    // comes one hundredth late, so 39 are left to 59.80; a period restarted from the poll would
    // show 40.
    fakeclock::Set(At(23, 59, 59, 41));
    EXPECT_TRUE(timer.every(400ms));
    EXPECT_EQ(timer.remaining(), hundredths(39)) << "on the phase";
    fakeclock::Set(At(0, 0, 0, 20));
    EXPECT_TRUE(timer.every(400ms)) << "ends at 23:59:59.80 and 00:00:00.20: one true";
    EXPECT_EQ(timer.remaining(), hundredths(40)) << "next on the phase, 00:00:00.60";
    EXPECT_FALSE(timer.every(400ms));
    EXPECT_EQ(told, 0);
    // A zero period is misuse, unlike a zero delay, which is over at once. -1 ms rounds up to 0
    // hundredths and is refused as well, and 385 h is an hour past the limit. Three refusals give
    // the three reports checked below.
    for (const std::chrono::milliseconds period : {0ms, -1ms, std::chrono::milliseconds(385h)}) {
        delaygate::Timer refused;
        EXPECT_FALSE(refused.every(period)) << period.count() << " ms";
        EXPECT_EQ(refused.remaining(), hundredths(0));
    }
    EXPECT_EQ(told, 3);
}

TEST_F(CxxLayer, EveryRunsOnItsPeriodRoundedUpToWholeHundredthsWithoutDrift) {
    // Polled every hundredth for a hundred periods: the ends lie exactly on
    // the phase of the period rounded up, the n-th n periods after arming.
    struct Case {
        // `period` is the expected length in hundredths, written out by hand rather than computed,
        // so the rounding is tested against a separate figure.
        const char* what;
        std::function<bool(delaygate::Timer&)> every;
        uint32_t period; // in hundredths
    };
    // 15 ms is 1.5 hundredths and becomes 2; 33333 us is 3.3333 and becomes 4. Periods get no
    // added hundredth, as that would lengthen each round and drift off the phase.
    const Case cases[] = {
        {"15 ms", [](delaygate::Timer& t) { return t.every(15ms); }, 2},
        {"16 ms", [](delaygate::Timer& t) { return t.every(16ms); }, 2},
        {"33333 us", [](delaygate::Timer& t) { return t.every(std::chrono::microseconds(33333)); }, 4},
        {"1001 ms", [](delaygate::Timer& t) { return t.every(1001ms); }, 101},
        {"500 ms", [](delaygate::Timer& t) { return t.every(500ms); }, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        delaygate::Timer timer;
        // The longest case runs 100 * 101 hundredths, 101 seconds from 10:00, so t stays within
        // the day and can be set on the clock without a remainder.
        const uint32_t start = At(10, 0, 0);
        fakeclock::Set(start);
        ASSERT_FALSE(c.every(timer));
        std::vector<uint32_t> ends;
        std::vector<uint32_t> points;
        // Comparing the full lists, not just their lengths, catches an end that is early, late,
        // missing or doubled, as well as a slow drift that shows up only in later periods.
        for (uint32_t t = start + 1; t <= start + 100 * c.period; ++t) {
            fakeclock::Set(t);
            if (c.every(timer)) {
                ends.push_back(t - start);
            }
            if ((t - start) % c.period == 0) {
                points.push_back(t - start);
            }
        }
        EXPECT_EQ(ends, points);
    }
    EXPECT_EQ(told, 0);
}

TEST_F(CxxLayer, NowGivesOneReadingForAPass) {
    fakeclock::Set(At(23, 59, 59, 90));
    const delaygate::instant pass = delaygate::now();
    EXPECT_EQ(pass.since_midnight(), hundredths(At(23, 59, 59, 90)));
    delaygate::Timer delay;
    delaygate::Timer period;
    // Drops the reads counted so far, now() among them, so the check at the end covers just the
    // calls that are handed a reading.
    fakeclock::TakeReadCount();
    EXPECT_FALSE(delay.after(1s, pass));
    EXPECT_FALSE(period.every(300ms, pass));
    // 100 hundredths after `pass`, across midnight. The delay of 101 has 1 left. The period of 30
    // has passed 30, 60 and 90, so its next point, 120, is 20 away.
    const delaygate::instant next(hundredths(At(0, 0, 0, 90)));
    EXPECT_EQ(delay.remaining(next), hundredths(1));
    EXPECT_FALSE(delay.after(1s, next));
    EXPECT_TRUE(period.every(300ms, next)) << "due at 00:00:00.20, and at .50 and .80";
    EXPECT_EQ(period.remaining(next), hundredths(20));
    EXPECT_TRUE(delay.after(1s, delaygate::instant(hundredths(At(0, 0, 0, 91)))));
    // remaining(next) is covered too: with a reading given, neither polls nor queries go to the
    // clock.
    EXPECT_EQ(fakeclock::TakeReadCount(), 0) << "a pass reads the clock once, in now()";
}

TEST_F(CxxLayer, NumberedFormsAndMovingATimer) {
    EXPECT_FALSE(delaygate::after(7, 1s));
    EXPECT_EQ(DelaygateRemaining(7), 101) << "the numbered slot runs";
    EXPECT_FALSE(delaygate::every(8, 500ms));
    // Slot 8 has passed two points, 0.50 and 1.00, and answers one end; this poll falls right on a
    // point, so a full 50 remain. Slot 7 was armed with 101 and still has 1 to go.
    fakeclock::Set(At(12, 0, 1));
    EXPECT_TRUE(delaygate::every(8, 500ms));
    EXPECT_EQ(DelaygateRemaining(8), 50);
    EXPECT_FALSE(delaygate::after(7, 1s));
    fakeclock::Set(At(12, 0, 1, 1));
    EXPECT_TRUE(delaygate::after(7, 1s));
    EXPECT_EQ(told, 0);
    // Valid slot numbers end at 99. The number is judged before the length: a zero delay, true at
    // once on a valid slot, is refused and reported on slot 100.
    EXPECT_FALSE(delaygate::after(100, 1s)) << "out of range: never true";
    EXPECT_FALSE(delaygate::every(-1, 1s));
    EXPECT_FALSE(delaygate::after(100, 0s));
    EXPECT_EQ(told, 3);

    delaygate::Timer first;
    EXPECT_FALSE(first.after(2s));
    // Moving has to empty the source, or the two timers would both answer the end of the one
    // delay.
    delaygate::Timer second(std::move(first));
    EXPECT_EQ(second.remaining(), hundredths(201)) << "the move hands the delay on";
    EXPECT_EQ(first.remaining(), hundredths(0)) << "and leaves the source idle"; // NOLINT(bugprone-use-after-move,clang-analyzer-cplusplus.Move)
}

TEST_F(CxxLayer, NumberedFormsOfDays) {
    using namespace std::chrono_literals;
    using days = std::chrono::duration<int64_t, std::ratio<86400>>;
    // Polled every 12 hours, which a clock of the time of day needs for a
    // timer of days; the slot's clock is the fake one's.
    EXPECT_FALSE(delaygate::after(9, 36h));
    EXPECT_FALSE(delaygate::every(10, days(15)));
    EXPECT_EQ(DelaygateRemaining(9), 36 * 360000 + 1) << "36 h and the hundredth after() adds";
    EXPECT_EQ(DelaygateRemaining(10), 15 * 8640000);
    int afterEnds = 0;
    int everyEnds = 0;
    // Thirty steps of 12 hours from noon: odd steps fall on midnight, even ones on noon. Step 3 is
    // 36 h on, and step 30 is 15 days on, where the period in slot 10 ends.
    for (uint32_t halfDays = 1; halfDays <= 30; ++halfDays) {
        fakeclock::Set(halfDays % 2 == 0 ? At(12, 0, 0) : At(0, 0, 0));
        // The added hundredth makes the delay end at 00:00:00.01, between two steps, so the clock
        // is moved on by one for this step's polls.
        if (halfDays == 3) {
            EXPECT_FALSE(delaygate::after(9, 36h)) << "36 h on: one hundredth early";
            fakeclock::Set(At(0, 0, 0, 1));
        }
        afterEnds += delaygate::after(9, 36h) ? 1 : 0;
        everyEnds += delaygate::every(10, days(15)) ? 1 : 0;
        // Checked inside the loop because the poll of step 4 finds slot 9 idle and arms it anew,
        // after which further ends add to afterEnds.
        if (halfDays == 3) {
            EXPECT_EQ(afterEnds, 1) << "after(36h) ends 36 h and a hundredth after it armed";
            EXPECT_EQ(DelaygateRunning(9), 0) << "and leaves the slot idle";
        }
    }
    EXPECT_EQ(everyEnds, 1) << "every(15 days) ends once in 15 days, at its end";
    EXPECT_EQ(DelaygateRemaining(10), 15 * 8640000) << "on its phase";
    EXPECT_EQ(told, 0);
    Delaygate(9, 0);
    Delaygate(10, 0);
}

// Every kind of duration through after() and every() on an idle timer at
// 12:00: what the call answers, what it armed (the time left right after)
// and what the misuse handler heard.
struct DurationCase {
    // `answer` is what the call returns, `armed` the hundredths left right after it, 0 if it armed
    // nothing, and `told` the complete list of reports expected, empty when the duration is
    // usable.
    const char* what;
    std::function<bool(delaygate::Timer&)> call;
    bool answer;
    int32_t armed;
    std::vector<Report> told;
};

TEST_F(CxxLayer, DurationsOfEveryKind) {
    using std::chrono::duration;
    // The same reading as the fake clock shows. remaining() in the loop below reads the clock, so
    // the cases given `noon` come out in the same figures as those without it.
    const delaygate::instant noon(hundredths(At(12, 0, 0)));
    // Templates for the expected reports, with -1 for the slot because the timers here have no
    // number. The value is filled in per case.
    const Report delay{DELAYGATE_MISUSE_DELAY, -1, 0};
    const Report period{DELAYGATE_MISUSE_PERIOD, -1, 0};
    // Takes the report by value, so the template it is given stays unchanged for the next case.
    auto with = [](Report r, int32_t value) { r.value = value; return r; };
    // The floating cases guard against a bare round-up. 1.1 as a double times 100 gives slightly
    // more than 110, which would become 111 and arm 112; 111 is expected. 0.30001 s, 30.001
    // hundredths, is a real excess: it rounds to 31 and arms 32.
    const std::vector<DurationCase> cases = {
        // Integer durations round up, and a delay arms one more.
        {"5 ms", [](auto& t) { return t.after(5ms); }, false, 2, {}},
        {"1001 ms", [](auto& t) { return t.after(1001ms); }, false, 102, {}},
        {"1 ns", [](auto& t) { return t.after(std::chrono::nanoseconds(1)); }, false, 2, {}},
        {"12 h", [](auto& t) { return t.after(12h); }, false, 4320001, {}},
        {"0 ms", [](auto& t) { return t.after(0ms); }, true, 0, {}},
        {"-3 s", [](auto& t) { return t.after(-3s); }, true, 0, {}},
        // Floating durations that are whole hundredths, up to their type's
        // rounding error, arm that number; others round up.
        {"0.1 s double", [](auto& t) { return t.after(duration<double>(0.1)); }, false, 11, {}},
        {"0.1 s float", [](auto& t) { return t.after(duration<float>(0.1F)); }, false, 11, {}},
        {"1.1 s double", [](auto& t) { return t.after(duration<double>(1.1)); }, false, 111, {}},
        {"0.07 s float", [](auto& t) { return t.after(duration<float>(0.07F)); }, false, 8, {}},
        {"0.3 s long double",
         [](auto& t) { return t.after(duration<long double>(0.3L)); }, false, 31, {}},
        {"0.30001 s", [](auto& t) { return t.after(duration<double>(0.30001)); }, false, 32, {}},
        {"5 ms double",
         [](auto& t) { return t.after(duration<double, std::milli>(5)); }, false, 2, {}},
        {"0.123 s", [](auto& t) { return t.after(duration<double>(0.123)); }, false, 14, {}},
        // NaN is misuse, never true; infinities and huge values clamp.
        {"NaN", [](auto& t) { return t.after(duration<double>(kNaN)); }, false, 0,
         {with(delay, kMin)}},
        {"NaN float",
         [](auto& t) { return t.after(duration<float>(std::numeric_limits<float>::quiet_NaN())); },
         false, 0, {with(delay, kMin)}},
        {"+inf", [](auto& t) { return t.after(duration<double>(kInf)); }, false, 0,
         {with(delay, kMax)}},
        {"-inf", [](auto& t) { return t.after(duration<double>(-kInf)); }, true, 0, {}},
        {"a million hours", [](auto& t) { return t.after(std::chrono::hours(1000000)); }, false,
         0, {with(delay, kMax)}},
        {"INT64_MAX hours",
         [](auto& t) { return t.after(std::chrono::hours(std::numeric_limits<int64_t>::max())); },
         false, 0, {with(delay, kMax)}},
        {"INT64_MIN hours",
         [](auto& t) { return t.after(std::chrono::hours(std::numeric_limits<int64_t>::min())); },
         true, 0, {}},
        {"UINT64_MAX ms, unsigned",
         [](auto& t) {
             // Converted to a signed 64-bit count this would turn into -1, a delay that is over at
             // once. The case requires it to be refused as too long instead.
             return t.after(duration<uint64_t, std::milli>(std::numeric_limits<uint64_t>::max()));
         },
         false, 0, {with(delay, kMax)}},
        {"250 ms, unsigned", [](auto& t) { return t.after(duration<unsigned, std::milli>(250U)); },
         false, 26, {}},
        {"1e30 s", [](auto& t) { return t.after(duration<double>(1e30)); }, false, 0,
         {with(delay, kMax)}},
        {"-1e30 s", [](auto& t) { return t.after(duration<double>(-1e30)); }, true, 0, {}},
        // Delays of days, up to 16 days less the hundredth after() adds.
        {"13 h", [](auto& t) { return t.after(13h); }, false, 4680001, {}},
        {"48 h", [](auto& t) { return t.after(48h); }, false, 17280001, {}},
        {"16 days less a hundredth",
         [](auto& t) { return t.after(384h - 10ms); }, false, 138240000, {}},
        {"16 days", [](auto& t) { return t.after(384h); }, false, 0, {with(delay, 138240001)}},
        // The same limits with a reading of the caller's.
        {"13 h at noon", [&](auto& t) { return t.after(13h, noon); }, false, 4680001, {}},
        {"16 days at noon", [&](auto& t) { return t.after(384h, noon); }, false, 0,
         {with(delay, 138240001)}},
        {"NaN at noon", [&](auto& t) { return t.after(duration<double>(kNaN), noon); }, false, 0,
         {with(delay, kMin)}},
        // Periods.
        {"every 0.1 s double",
         [](auto& t) { return t.every(duration<double>(0.1)); }, false, 10, {}},
        {"every 0 ms", [](auto& t) { return t.every(0ms); }, false, 0, {with(period, 0)}},
        {"every -1 s", [](auto& t) { return t.every(-1s); }, false, 0, {with(period, -100)}},
        {"every -1 s at noon", [&](auto& t) { return t.every(-1s, noon); }, false, 0,
         {with(period, -100)}},
        {"every NaN", [](auto& t) { return t.every(duration<double>(kNaN)); }, false, 0,
         {with(period, kMin)}},
        {"every +inf", [](auto& t) { return t.every(duration<double>(kInf)); }, false, 0,
         {with(period, kMax)}},
        {"every 13 h at noon", [&](auto& t) { return t.every(13h, noon); }, false, 4680000, {}},
        {"every 24 h", [](auto& t) { return t.every(24h); }, false, 8640000, {}},
        {"every 16 days", [](auto& t) { return t.every(384h); }, false, 138240000, {}},
        {"every 16 days and 10 ms", [](auto& t) { return t.every(384h + 10ms); }, false, 0,
         {with(period, 138240001)}},
    };
    for (const DurationCase& c : cases) {
        // A new timer per case, so that a delay armed by one duration cannot answer for the next.
        delaygate::Timer timer;
        reports.clear();
        EXPECT_EQ(c.call(timer), c.answer) << c.what;
        EXPECT_EQ(timer.remaining().count(), c.armed) << c.what;
        // Compared even when the list is empty, so an unexpected report fails a case whose answer
        // and time left are right.
        EXPECT_EQ(reports, c.told) << c.what;
    }
}

TEST_F(CxxLayer, ReadingsOutsideTheDayAreToldAndNeverAnEnd) {
    // A reading runs from 0 to 8639999, so 8640000 is the first value past the day and -1 the last
    // before it; the other two are the ends of int32_t.
    for (const int32_t bad : {8640000, -1, kMax, kMin}) {
        SCOPED_TRACE(bad);
        const delaygate::instant at{hundredths(bad)};
        const Report told{DELAYGATE_MISUSE_NOW, -1, bad};
        delaygate::Timer idle;
        delaygate::Timer running;
        // Armed on the clock, with a good reading, so there is a running delay that the bad
        // readings could damage.
        ASSERT_FALSE(running.after(1s));
        reports.clear();
        ASSERT_EQ(running.remaining().count(), 101);
        EXPECT_FALSE(idle.after(1s, at));
        EXPECT_FALSE(idle.every(1s, at));
        EXPECT_FALSE(idle.after(0s, at)) << "not even a delay over at once";
        EXPECT_FALSE(running.after(1s, at));
        EXPECT_FALSE(running.after(0s, at)) << "and it cancels nothing";
        // Five polls, five reports, and those with a zero delay are among them: the reading is
        // judged before the duration.
        EXPECT_EQ(reports, std::vector<Report>(5, told));
        EXPECT_EQ(idle.remaining().count(), 0);
        EXPECT_EQ(running.remaining().count(), 101);
        // With 101 still left, a bad reading gets 0. This query comes after the reports are
        // compared, so the test does not say whether it is reported.
        EXPECT_EQ(running.remaining(at).count(), 0);
    }
}

TEST_F(CxxLayer, NextDueOverARangeOfTimers) {
    std::vector<delaygate::Timer> timers(3);
    std::array<delaygate::Timer, 2> none;
    const delaygate::instant start = delaygate::now(); // 12:00:00
    // No value means there is nothing to wait for, whereas 0 means something is due now. A loop
    // that took one for the other would sleep through an end or spin.
    EXPECT_EQ(delaygate::next_due(timers, start), std::nullopt) << "none runs";
    EXPECT_EQ(timers[1].next_due(start), std::nullopt) << "idle";
    ASSERT_FALSE(timers[0].after(5s, start));
    ASSERT_FALSE(timers[2].every(2s, start));
    // 150 hundredths on, timers[0] has 501 - 150 = 351 left and timers[2] has 200 - 150 = 50. The
    // range answers the smaller and passes over the idle timer between them.
    const delaygate::instant later(hundredths(At(12, 0, 1, 50)));
    EXPECT_EQ(delaygate::next_due(timers, later), hundredths(50));
    EXPECT_EQ(timers[0].next_due(later), hundredths(351));
    fakeclock::Set(At(12, 0, 2));
    EXPECT_EQ(delaygate::next_due(timers), hundredths(0)) << "on the clock: timers[2] is due";
    EXPECT_EQ(delaygate::next_due(none), std::nullopt);
    EXPECT_TRUE(reports.empty());
    // A reading outside the day is told once, over any range, and answers 0.
    const delaygate::instant bad(hundredths(-1));
    EXPECT_EQ(delaygate::next_due(timers, bad), hundredths(0));
    EXPECT_EQ(delaygate::next_due(none, bad), hundredths(0));
    // One report per call: three timers do not multiply it, and an empty range does not skip the
    // check of the reading.
    EXPECT_EQ(reports, std::vector<Report>(2, Report{DELAYGATE_MISUSE_NOW, -1, -1}));
}

TEST_F(CxxLayer, AnEndFoundByAMisusingCallIsAnsweredTrue) {
    // A running delay or period whose end has come, polled with a duration
    // that is misuse: the misuse is told, and the end is taken and answered,
    // never lost. The timer is left idle.
    using std::chrono::duration;
    struct Case {
        const char* what;
        std::function<bool(delaygate::Timer&)> call;
        // The report expected from each of the three calls. The value is the length in hundredths:
        // 408 h is 146880000, and after() reports one more because it has added its hundredth by
        // then.
        Report told;
        // Whether the timer is first armed with every() or after(), so that the misusing call is
        // of the same kind as what runs.
        bool periodic;
    };
    const Case cases[] = {
        {"every(0s)", [](auto& t) { return t.every(0s); }, {DELAYGATE_MISUSE_PERIOD, -1, 0}, true},
        {"every(17 days)", [](auto& t) { return t.every(408h); },
         {DELAYGATE_MISUSE_PERIOD, -1, 146880000}, true},
        {"every(NaN)", [](auto& t) { return t.every(duration<double>(kNaN)); },
         {DELAYGATE_MISUSE_PERIOD, -1, kMin}, true},
        {"after(NaN)", [](auto& t) { return t.after(duration<double>(kNaN)); },
         {DELAYGATE_MISUSE_DELAY, -1, kMin}, false},
        {"after(17 days)", [](auto& t) { return t.after(408h); },
         {DELAYGATE_MISUSE_DELAY, -1, 146880001}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fakeclock::Set(At(12, 0, 0));
        delaygate::Timer timer;
        ASSERT_FALSE(c.periodic ? timer.every(1s) : timer.after(1s));
        reports.clear();
        EXPECT_FALSE(c.call(timer)) << "before the end: running";
        const int32_t armed = c.periodic ? 100 : 101; // after() arms one more
        // The misusing call has neither cancelled the timer nor replaced its length: the full time
        // is still left.
        EXPECT_EQ(timer.remaining(), hundredths(armed));
        fakeclock::Set(At(12, 0, 0) + static_cast<uint32_t>(armed));
        EXPECT_TRUE(c.call(timer)) << "the end is answered";
        EXPECT_EQ(timer.remaining(), hundredths(0)) << "and the timer left idle";
        EXPECT_FALSE(c.call(timer)) << "an idle timer is never armed by misuse";
        // One report for each call: while running, at the end, and when idle. Taking an end does
        // not silence the misuse.
        EXPECT_EQ(reports, std::vector<Report>(3, c.told));
    }
}

TEST_F(CxxLayer, NextDueOnAChosenClockOutsideTheDayIsToldOnce) {
    std::vector<delaygate::Timer> timers(2);
    ASSERT_FALSE(timers[0].after(1s));
    const DelaygateClock previous = delaygate::use_clock([]() -> int32_t { return -7; });
    // Cleared after the switch, so that what is compared below comes from next_due alone. One
    // report is expected although two timers are looked at.
    reports.clear();
    EXPECT_EQ(delaygate::next_due(timers), hundredths(0)) << "so that a sleeping loop wakes";
    delaygate::use_clock(previous);
    // The bad value came from the installed clock, so it is reported as CLOCK; a bad reading
    // passed in by the caller is reported as NOW.
    EXPECT_EQ(reports, (std::vector<Report>{{DELAYGATE_MISUSE_CLOCK, -1, -7}}));
}

TEST_F(CxxLayer, PauseKeepsTheTimeLeftUntilResume) {
    delaygate::Timer delay;
    delaygate::Timer period;
    ASSERT_FALSE(delay.after(2s));     // due 12:00:02.01
    ASSERT_FALSE(period.every(500ms)); // due 12:00:00.50, 1.00, ...
    // 20 hundredths in, the delay keeps 201 - 20 = 181 and the period 50 - 20 = 30. One is paused
    // on the clock and the other with a reading, at the same moment.
    fakeclock::Set(At(12, 0, 0, 20));
    delay.pause();
    period.pause(delaygate::now());
    EXPECT_TRUE(delay.paused());
    EXPECT_TRUE(period.paused());
    // Well past both original ends, so a timer that had gone on running would answer true here.
    fakeclock::Set(At(12, 0, 9));
    EXPECT_FALSE(delay.after(2s)) << "paused";
    EXPECT_FALSE(period.every(500ms)) << "paused";
    EXPECT_EQ(delay.remaining(), hundredths(181));
    EXPECT_EQ(period.remaining(), hundredths(30));
    // The time kept counts from the resume at 12:00:09: the period is due at 9.30 and the delay at
    // 10.81. The polls at 10.80 and 10.81 check that to the hundredth.
    delay.resume();
    period.resume(delaygate::instant(hundredths(At(12, 0, 9))));
    EXPECT_FALSE(delay.paused());
    fakeclock::Set(At(12, 0, 9, 30));
    EXPECT_TRUE(period.every(500ms)) << "30 kept from 12:00:09";
    fakeclock::Set(At(12, 0, 10, 80));
    EXPECT_FALSE(delay.after(2s)) << "181 kept from 12:00:09";
    fakeclock::Set(At(12, 0, 10, 81));
    EXPECT_TRUE(delay.after(2s));
    EXPECT_TRUE(reports.empty());
}

TEST_F(CxxLayer, UseClockTakesACaptureLessLambda) {
    // 12:00:42, beside the fake clock's 12:00:00.
    EXPECT_EQ(delaygate::use_clock([] { return std::int32_t{4324200}; }), nullptr);
    // 12 h is 4320000 hundredths and 42 s another 4200, which makes the 4324200 the lambda
    // returns.
    EXPECT_EQ(delaygate::now().since_midnight(), hundredths(4324200));
    delaygate::Timer timer;
    EXPECT_FALSE(timer.after(1s));
    EXPECT_NE(delaygate::use_clock(nullptr), nullptr);
    EXPECT_EQ(delaygate::now().since_midnight(), hundredths(At(12, 0, 0)));
    // Armed at 12:00:42 with 101, the delay ends at 12:00:43.01. Seen from 12:00:00 that is 4301
    // away: changing the clock does not convert timers that are running.
    EXPECT_EQ(timer.remaining(), hundredths(4301)) << "moved by the difference between the clocks";
}

TEST_F(CxxLayer, AfterArmsWhatTheModelSaysForAnyNumberOfMilliseconds) {
    uint32_t x = 12345;
    // The seed is fixed and unsigned arithmetic wraps, so each run tries the same 2000 lengths and
    // a failure can be repeated. Adding 1 keeps a length from being 0 ms, which would answer true
    // and arm nothing.
    for (int k = 0; k < 2000; ++k) {
        x = x * 1664525U + 1013904223U;
        // Short ones, and any up to 16 days less a hundredth and a bit.
        const uint32_t ms = k % 2 == 0 ? 1 + x % 2000 : 1 + x % 1382399980U;
        delaygate::Timer timer;
        ASSERT_FALSE(timer.after(std::chrono::milliseconds(ms)));
        // The largest length, 1382399980 ms, arms 138239998 + 1 hundredths, still within the limit
        // of 138240000, so no call here should be refused.
        ASSERT_EQ(timer.remaining().count(), ModelAfterHundredths(ms)) << ms << " ms";
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(CxxLayer, DelaysAndPeriodsOfDaysAcrossMidnights) {
    constexpr uint32_t kDay = 8640000;
    constexpr uint32_t kHalfDay = kDay / 2;
    const uint32_t start = At(22, 0, 0);
    fakeclock::Set(start);
    delaygate::Timer delay;
    delaygate::Timer daily;
    ASSERT_FALSE(delay.after(48h));
    ASSERT_FALSE(daily.every(24h));
    int dailyEnds = 0;
    // t counts on past midnight while the clock shows the time of day, hence the remainder. The
    // last of the four polls is 48 h on, where the delay still has its added hundredth to go.
    for (uint32_t t = start + kHalfDay; t <= start + 4 * kHalfDay; t += kHalfDay) {
        fakeclock::Set(t % kDay);
        EXPECT_FALSE(delay.after(48h)) << (t - start) / 360000 << " h on";
        dailyEnds += daily.every(24h) ? 1 : 0;
        EXPECT_TRUE(delay.running());
    }
    EXPECT_EQ(dailyEnds, 2) << "at 22:00 on each of the next two days";
    EXPECT_EQ(daily.remaining(), hundredths(kDay));
    fakeclock::Set((start + 4 * kHalfDay + 1) % kDay);
    EXPECT_TRUE(delay.after(48h)) << "48 h and the hundredth after() adds";
    EXPECT_TRUE(reports.empty());
}

TEST_F(CxxLayer, EveryTenthOfASecondAsADoubleEndsTenTimesASecond) {
    delaygate::Timer timer;
    int ends = 0;
    // The poll at t = 0 arms; the ends then fall at 10, 20 and so on up to 220, which makes 22.
    // Were 0.1 s taken as 11 hundredths, there would be 20.
    for (uint32_t t = 0; t <= 220; ++t) {
        fakeclock::Set(At(12, 0, 0) + t);
        ends += timer.every(std::chrono::duration<double>(0.1)) ? 1 : 0;
    }
    EXPECT_EQ(ends, 22) << "2.2 s of polls every hundredth";
}

TEST_F(CxxLayer, MoveAssignmentHandsTheDelayOnAndLeavesTheSourceIdle) {
    delaygate::Timer source;
    delaygate::Timer target;
    ASSERT_FALSE(source.after(2s));
    ASSERT_FALSE(target.after(5s));
    // The target's own delay of 501 hundredths is dropped without being answered, and 201 takes
    // its place.
    target = std::move(source);
    EXPECT_EQ(target.remaining().count(), 201) << "the source's delay, not its own";
    EXPECT_EQ(source.remaining().count(), 0) << "the source is idle"; // NOLINT(bugprone-use-after-move,clang-analyzer-cplusplus.Move)
    EXPECT_FALSE(source.after(1s)) << "and arms anew"; // NOLINT(bugprone-use-after-move,clang-analyzer-cplusplus.Move)
    EXPECT_EQ(source.remaining().count(), 101);
}

} // namespace
