// Races between two polls of one slot, each forced by holding one poll
// inside the fake clock (between two of its steps) while another poll runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

#include "delaygate/delaygate.h"
#include "fake_clock.h"
#include "hold.h"

namespace {

using fakeclock::At;

Hold* activeHold = nullptr;
void HoldHere() { activeHold->Point(); }

class SlotRace : public ::testing::Test {
protected:
    void SetUp() override {
        for (int32_t pos = 0; pos < 100; ++pos) {
            Delaygate(pos, 0);
        }
        fakeclock::Set(At(12, 0, 0));
        activeHold = &hold_;
        fakeclock::SetReadHook(HoldHere);
    }
    void TearDown() override {
        fakeclock::SetReadHook(nullptr);
        activeHold = nullptr;
    }

    // Runs Delaygate(pos, hsec), or another poll, in a thread held after its `nth` clock
    // reading; the result lands in *result once the thread is joined.
    std::thread PollHeld(int nth, int32_t pos, int32_t hsec, int32_t* result,
                         int32_t (*poll)(int32_t, int32_t) = Delaygate) {
        return StartHeld(hold_, nth, [=] { *result = poll(pos, hsec); });
    }
    // The same with a poll of a timer of the caller's.
    std::thread StartHeldPoll(int nth, DelaygateTimer* timer, int32_t hsec, int32_t* result) {
        return StartHeld(hold_, nth, [=] { *result = DelaygateTimerPoll(timer, hsec); });
    }
    // Slot 5 armed for 1 s by `arm` at 12:00:00 and due at 12:00:01, with
    // `poll` of it started in a thread held after its first reading.
    std::thread DueAndHeld(int32_t (*arm)(int32_t, int32_t), int32_t (*poll)(int32_t, int32_t),
                           int32_t* result) {
        fakeclock::Set(At(12, 0, 0));
        EXPECT_EQ(arm(5, 100), -1);
        fakeclock::Set(At(12, 0, 1));
        return PollHeld(1, 5, 100, result, poll);
    }
    // DelaygatePause(pos) in a thread held after its `nth` clock reading.
    std::thread PauseHeld(int nth, int32_t pos) {
        return StartHeld(hold_, nth, [=] { DelaygatePause(pos); });
    }
    void Release() { hold_.Release(); }

private:
    Hold hold_;
};

TEST_F(SlotRace, DelayOverOnItsArmingPollIsNeverSeenRunning) {
    // A's delay is over on its own arming poll (more than half a day, both
    // readings in one hundredth). Held between its readings, A must not
    // have made the slot look running: B then arms its own delay.
    int32_t a = 99;
    std::thread holder = PollHeld(1, 5, 5000000, &a);
    const int32_t b = Delaygate(5, 100);
    Release();
    holder.join();
    EXPECT_EQ(b, -1) << "B's poll must arm its own delay, not report A's end";
    EXPECT_EQ(a, 0) << "A's delay is over on its arming poll";
    EXPECT_EQ(DelaygateRemaining(5), 100) << "B's delay runs";
}

TEST_F(SlotRace, ArmingNeverOverwritesADelayArmedMeanwhile) {
    // A has taken both readings for a 10 s delay and is held before it arms
    // the slot; B arms 1 s meanwhile. A must find the slot running and
    // judge B's delay, not replace it.
    int32_t a = 99;
    std::thread holder = PollHeld(2, 5, 1000, &a);
    EXPECT_EQ(Delaygate(5, 100), -1);
    Release();
    holder.join();
    EXPECT_EQ(a, -1);
    EXPECT_EQ(DelaygateRemaining(5), 100) << "B's 1 s delay is the one running";
}

TEST_F(SlotRace, LoserOfTheEndRaceArmsTheNextDelay) {
    ASSERT_EQ(Delaygate(5, 100), -1);
    fakeclock::Set(At(12, 0, 1)); // due
    // A has read the clock and seen the delay over; B reports the end
    // first. A's report fails, and A must judge the slot again: it is idle
    // now, so A arms the next delay, as a poll made after B's would.
    int32_t a = 99;
    std::thread holder = PollHeld(1, 5, 100, &a);
    const int32_t b = Delaygate(5, 100);
    Release();
    holder.join();
    EXPECT_EQ(b, 0) << "B reports the end";
    EXPECT_EQ(a, -1) << "the end is reported once; A arms the next delay";
    EXPECT_EQ(DelaygateRemaining(5), 100) << "A's delay runs";
}

// One slot polled by Delaygate in one thread and DelaygateEvery in another:
// the slot belongs to whichever poll moves it on, and each end is reported
// by exactly one of them.
struct MixedEnd {
    const char* name;
    int32_t (*held)(int32_t, int32_t);  // has seen the end, held before reporting it
    int32_t (*first)(int32_t, int32_t);  // reports the end meanwhile
};

TEST_F(SlotRace, MixedPollsOfOneSlotReportEachEndOnce) {
    const MixedEnd cases[] = {
        {"Delaygate held, DelaygateEvery first", Delaygate, DelaygateEvery},
        {"DelaygateEvery held, Delaygate first", DelaygateEvery, Delaygate},
    };
    for (const MixedEnd& mixed : cases) {
        SCOPED_TRACE(mixed.name);
        int32_t held = 99;
        std::thread holder = DueAndHeld(mixed.first, mixed.held, &held);
        const int32_t first = mixed.first(5, 100);
        Release();
        holder.join();
        EXPECT_EQ(first, 0) << "the poll that moved the slot on reports the end";
        EXPECT_EQ(held, -1) << "the held poll judges the slot again and finds a delay running";
        // DelaygateEvery re-armed it on its phase; or Delaygate left it idle
        // and the held DelaygateEvery armed it from its reading: either
        // way a period from 12:00:01, and one end there.
        EXPECT_EQ(DelaygateRemaining(5), 100);
        EXPECT_EQ(Delaygate(5, 0), 0);
    }
}

TEST_F(SlotRace, ArmingThatLosesToADelayAlreadyOverReportsThatEnd) {
    // A finds its timer idle and is held after its second reading, before
    // its compare-and-swap. Meanwhile B arms the timer and the clock passes
    // B's deadline. A's swap fails; judging the word it finds afresh, A
    // must report B's delay as over, not answer that one runs.
    static DelaygateTimer timer;
    DelaygateTimerCancel(&timer);
    int32_t a = 99;
    std::thread holder = StartHeldPoll(2, &timer, 100, &a);
    ASSERT_EQ(DelaygateTimerPoll(&timer, 50), -1); // B: due at 12:00:00.50
    fakeclock::Set(At(12, 0, 0, 60));
    Release();
    holder.join();
    EXPECT_EQ(a, 0) << "A's poll finds B's deadline passed";
    EXPECT_EQ(DelaygateTimerRemaining(&timer), 0) << "and leaves the timer idle";
}

TEST_F(SlotRace, PauseAndAnEndNeverBothTakeOneDeadline) {
    // The delay is due. In each case one side is held after its clock
    // reading, before its compare-and-swap, while the other acts. Whichever
    // moves the word first wins; the other judges the word afresh. The end
    // is reported once: by the poll, or after the resume.
    struct Case {
        const char* name;
        bool pauseHeld;
    };
    for (const Case& c : {Case{"pause held, the poll reports the end", true},
                          Case{"poll held, the pause comes first", false}}) {
        SCOPED_TRACE(c.name);
        fakeclock::Set(At(12, 0, 0));
        ASSERT_EQ(Delaygate(5, 100), -1);
        fakeclock::Set(At(12, 0, 1)); // due
        int32_t held = 99;
        int32_t ends = 0;
        std::thread holder = c.pauseHeld ? PauseHeld(1, 5) : PollHeld(1, 5, 100, &held);
        if (c.pauseHeld) {
            ends += Delaygate(5, 100) == 0 ? 1 : 0;
        } else {
            DelaygatePause(5);
        }
        Release();
        holder.join();
        ends += held == 0 ? 1 : 0;
        DelaygateResume(5);
        ends += Delaygate(5, 100) == 0 ? 1 : 0; // after the resume
        EXPECT_EQ(ends, 1) << "each end is reported once";
        EXPECT_EQ(DelaygateTimerPaused(DelaygateSlot(5)), 0);
        Delaygate(5, 0);
    }
}

TEST_F(SlotRace, APauseLandingBetweenAPollsReadingAndItsStoreIsKept) {
    // A poll of a due timer has taken its reading and is held before it
    // stores the end (a delay left idle, a period re-armed); the timer is
    // paused meanwhile. The poll must find the pause, answer -1 and leave
    // it: the end is reported once, after the resume.
    struct Case {
        const char* name;
        int32_t (*poll)(int32_t, int32_t);
    };
    for (const Case& c : {Case{"a delay", Delaygate}, Case{"a period", DelaygateEvery}}) {
        SCOPED_TRACE(c.name);
        int32_t held = 99;
        std::thread holder = DueAndHeld(c.poll, c.poll, &held);
        DelaygatePause(5);
        Release();
        holder.join();
        EXPECT_EQ(held, -1) << "the held poll finds the pause";
        EXPECT_EQ(DelaygateTimerPaused(DelaygateSlot(5)), -1) << "and leaves it";
        DelaygateResume(5);
        EXPECT_EQ(c.poll(5, 100), 0) << "the end, once, after the resume";
        Delaygate(5, 0);
    }
}

TEST_F(SlotRace, APauseThatLosesItsCompareAndSwapToAPeriodicReArmTriesAgain) {
    // The period is due. The pause takes its reading and is held before its
    // compare-and-swap while a poll reports the end and re-arms the period.
    // The pause then finds the word changed: it must judge it afresh and
    // pause the new period, not give up.
    ASSERT_EQ(DelaygateEvery(5, 100), -1);
    fakeclock::Set(At(12, 0, 1)); // due
    std::thread holder = PauseHeld(1, 5);
    EXPECT_EQ(DelaygateEvery(5, 100), 0) << "the end, re-armed to 12:00:02";
    Release();
    holder.join();
    EXPECT_EQ(DelaygateTimerPaused(DelaygateSlot(5)), -1) << "the pause is not lost";
    EXPECT_EQ(DelaygateRemaining(5), 100) << "it keeps the new period's time left";
}

TEST_F(SlotRace, APollWhoseWordStopsRunningADelayOfDaysPollsItAgain) {
    // A plain poll meets slot 6 running a delay of days, and is held at the
    // reading it takes for it; meanwhile B cancels the slot. A must poll it
    // again as it finds it, idle: it arms its own delay.
    ASSERT_EQ(DelaygateLong(6, 2 * 8640000, 0, 0), DELAYGATE_STATUS_RUNNING);
    int32_t a = 99;
    std::thread holder = PollHeld(1, 6, 500, &a);
    Delaygate(6, 0);
    Release();
    holder.join();
    EXPECT_EQ(a, -1) << "a plain poll answers -1 or 0, here its own new delay";
    EXPECT_EQ(DelaygateRemaining(6), 500);
}

TEST_F(SlotRace, AReadingTheShortPathTookServesOnlyOnce) {
    // A polls slot 7 at its deadline: its short path takes one reading,
    // finds the deadline reached and goes the whole way with it. Held after
    // that reading, B cancels the slot and the clock moves on a second. A
    // now arms: its first reading is the one in hand, its second the
    // clock's, by which its 1 s delay is over.
    ASSERT_EQ(Delaygate(7, 100), -1);
    fakeclock::Set(At(12, 0, 1));
    int32_t a = 99;
    std::thread holder = PollHeld(1, 7, 100, &a);
    Delaygate(7, 0);
    fakeclock::Set(At(12, 0, 2));
    Release();
    holder.join();
    EXPECT_EQ(a, 0) << "armed at 12:00:01, judged at 12:00:02: over at once";
    EXPECT_EQ(DelaygateRunning(7), 0) << "and left idle";
}

} // namespace
