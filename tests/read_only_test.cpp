// A poll that changes nothing stores nothing: a timer that runs on, of
// days or not, is only read, so its word may stand in read-only memory and
// costs no write to a line that other cores share. The timers here are
// copied into a page made read-only; a store would end the test process.
#include <gtest/gtest.h>

#if !defined(_WIN32)

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "delaygate/delaygate.h"
#include "fake_clock.h"

namespace {

constexpr int32_t kTwoDays = 2 * 8640000;

// Two running timers, a delay of days and one of an hour, copied into a
// page that is then made read-only; each is polled and queried there.
void PollReadOnlyTimers() {
    DelaygateTimer days = DELAYGATE_TIMER_INIT;
    DelaygateTimer hour = DELAYGATE_TIMER_INIT;
    fakeclock::Set(fakeclock::At(10, 0, 0));
    if (DelaygateTimerLong(&days, kTwoDays, 0, DELAYGATE_POLL_EVERY) != DELAYGATE_STATUS_RUNNING ||
        DelaygateTimerPoll(&hour, 360000) != -1) {
        _exit(2);
    }
    const auto size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* page = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) {
        _exit(3);
    }
    auto* timers = static_cast<DelaygateTimer*>(page);
    std::memcpy(&timers[0], &days, sizeof days);
    std::memcpy(&timers[1], &hour, sizeof hour);
    if (mprotect(page, size, PROT_READ) != 0) {
        _exit(4);
    }
    fakeclock::Set(fakeclock::At(10, 30, 0));
    const bool running = DelaygateTimerLong(&timers[0], kTwoDays, 0, DELAYGATE_POLL_EVERY) ==
                             DELAYGATE_STATUS_RUNNING &&
                         DelaygateTimerLong(&timers[0], kTwoDays, DelaygateNow(), DELAYGATE_POLL_AT) ==
                             DELAYGATE_STATUS_RUNNING &&
                         DelaygateTimerPoll(&timers[0], 100) == -1 &&
                         DelaygateTimerPoll(&timers[1], 360000) == -1 &&
                         DelaygateTimerStatus(&timers[1], 360000, 0, 0) == DELAYGATE_STATUS_RUNNING &&
                         DelaygateTimerRemaining(&timers[0]) > 0 &&
                         DelaygateTimersNextDueAt(timers, 2, DelaygateNow()) > 0;
    _exit(running ? 0 : 5);
}

TEST(ReadOnlyTimer, APollThatChangesNothingStoresNothing) {
    EXPECT_EXIT(PollReadOnlyTimers(), ::testing::ExitedWithCode(0), "")
        << "exit 0: all polled running with no store; a signal: a poll stored into the read-only page";
}

} // namespace

#endif
