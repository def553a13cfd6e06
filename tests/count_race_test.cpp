// A counting clock read from several threads across the count's wrap: a
// reader held with a count from before the wrap, while another counts the
// wrap, neither loses the wrap nor counts it twice. The count is read after
// the wraps' word is loaded, so a stale count never stores over a newer
// word; the test holds one reader inside its read of the count to force
// that interleaving. The same hold keeps an arming poll from its store, and
// a hold after a load keeps a sleeping loop's pass from its store.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "delaygate/delaygate.h"
#include "fake_clock.h"
#include "hold.h"

namespace {

constexpr int32_t kDay = 8640000;

std::atomic<uint32_t> count{0};
Hold hold;
thread_local bool holdMyRead = false;

// The count, and for the thread that asks, a hold right after reading it.
uint32_t HeldCount() {
    const uint32_t read = count.load();
    if (holdMyRead) {
        hold.Point();
    }
    return read;
}

int32_t Since(int32_t from, int32_t to) { return ((to - from) % kDay + kDay) % kDay; }

TEST(CountRace, AReaderHeldWithACountFromBeforeTheWrapNeitherLosesNorDoublesIt) {
    count = 0xFFFFFF00U;
    (void)DelaygateUseCountClock(HeldCount);
    const int32_t before = DelaygateNow();
    int32_t held = -1;
    std::thread reader = StartHeld(hold, 1, [&held] {
        holdMyRead = true;
        held = DelaygateNow();
    });
    count = 0x100U; // 512 hundredths on, across the wrap
    const int32_t across = DelaygateNow();
    hold.Release();
    reader.join();
    const int32_t again = DelaygateNow();
    (void)DelaygateUseCountClock(nullptr);
    EXPECT_EQ(held, before) << "the held reader's count, dated as it was";
    EXPECT_EQ(Since(before, across), 512) << "the wrap counted once: from " << before << " to " << across;
    EXPECT_EQ(again, across) << "and not again after the held reader went on";
}

// Two polls arming one timer on a counting clock: the one held after both
// its readings, before it stores the word, must find the delay armed
// meanwhile and judge it, not store its own over it.
TEST(CountRace, AnArmingPollHeldBeforeItsStoreNeverOverwritesADelayArmedMeanwhile) {
    count = 1000000U;
    (void)DelaygateUseCountClock(HeldCount);
    DelaygateTimer timer = DELAYGATE_TIMER_INIT;
    int32_t held = 99;
    std::thread poller = StartHeld(hold, 2, [&timer, &held] {
        holdMyRead = true;
        held = DelaygateTimerPoll(&timer, 1000);
    });
    const int32_t other = DelaygateTimerPoll(&timer, 100);
    hold.Release();
    poller.join();
    const int32_t left = DelaygateTimerRemaining(&timer);
    (void)DelaygateUseCountClock(nullptr);
    EXPECT_EQ(other, -1) << "the other poll arms its own delay";
    EXPECT_EQ(held, -1) << "the held poll finds that delay running";
    EXPECT_EQ(left, 100) << "the delay armed meanwhile is kept, not the held poll's";
}

// The timer whose loads, in the thread that asks, are held.
const uint32_t* heldWord = nullptr;
thread_local bool holdMyLoads = false;

void HeldLoad(const uint32_t* word) {
    if (holdMyLoads && word == heldWord) {
        hold.Point();
    }
}

// A pass that finds a period due, held after it loads the word and before
// its compare-and-swap moves the period on, while the timer is paused or
// cancelled: the pass must find what was done meanwhile and keep it, not
// store its period over it.
TEST(CountRace, APassHeldBeforeItsStoreKeepsAPauseOrCancelMadeMeanwhile) {
    struct Case {
        const char* what;
        void (*meanwhile)(DelaygateTimer*);
        int32_t answer; // the held pass's, on what it then finds
        int32_t paused;
    };
    const Case cases[] = {{"a pause", DelaygateTimerPause, -1, -1},
                          {"a cancel", DelaygateTimerCancel, -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        count = 1000000U;
        (void)DelaygateUseCountClock(HeldCount);
        DelaygateTimer timer = DELAYGATE_TIMER_INIT;
        const int32_t periods[1] = {100};
        ASSERT_EQ(DelaygateTimersPass(&timer, periods, 1, nullptr, nullptr), 100);
        count = 1000100U; // due
        heldWord = &timer.state_;
        fakeclock::SetLoadHook(HeldLoad);
        int32_t answer = 99;
        std::thread passer = StartHeld(hold, 1, [&timer, &periods, &answer] {
            holdMyLoads = true;
            (void)DelaygateTimersPass(&timer, periods, 1, &answer, nullptr);
        });
        c.meanwhile(&timer);
        hold.Release();
        passer.join();
        fakeclock::SetLoadHook(nullptr);
        const int32_t paused = DelaygateTimerPaused(&timer);
        const int32_t left = DelaygateTimerRemaining(&timer);
        (void)DelaygateUseCountClock(nullptr);
        EXPECT_EQ(paused, c.paused) << "what was done meanwhile is kept";
        EXPECT_EQ(answer, c.answer) << "the held pass answers what it then finds";
        EXPECT_EQ(left, c.paused != 0 ? 0 : 100)
            << "paused at its end with nothing left, or cancelled and armed afresh";
    }
}

} // namespace
