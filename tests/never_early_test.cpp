// C++ delays on the real clock never end early: after(d) answers true only
// once d has passed since the call that armed it, measured on
// std::chrono::steady_clock. The timers read the library's steady clock,
// which the wall clock's steps and slewing do not move, so the only error
// left is the one after() must cover: a reading is the hundredth it falls
// in. Load only makes an end later, so this holds on a busy machine.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "delaygate/delaygate.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class NeverEarly : public ::testing::Test {
protected:
    void SetUp() override { previous_ = delaygate::use_clock(DelaygateSteadyClock); }
    void TearDown() override { delaygate::use_clock(previous_); }

private:
    DelaygateClock previous_ = nullptr;
};

TEST_F(NeverEarly, AfterEndsNoSoonerThanItsDuration) {
    constexpr int kTries = 24;
    for (const std::chrono::milliseconds d : {5ms, 30ms, 100ms}) {
        std::chrono::nanoseconds shortest = std::chrono::hours(1);
        for (int k = 0; k < kTries; ++k) {
            // Each try starts at another point of the hundredth.
            std::this_thread::sleep_for(std::chrono::microseconds(k * 10000 / kTries + 137));
            delaygate::Timer timer;
            const Clock::time_point start = Clock::now();
            ASSERT_FALSE(timer.after(d)) << "the call that arms";
            while (!timer.after(d)) {
                std::this_thread::sleep_for(100us);
            }
            const std::chrono::nanoseconds took = Clock::now() - start;
            shortest = took < shortest ? took : shortest;
            EXPECT_GE(took, d) << "try " << k << " of " << d.count() << " ms ended after "
                               << std::chrono::duration<double, std::milli>(took).count() << " ms";
        }
        // Not judged (the machine may be busy): how close to d it came.
        RecordProperty("shortest_" + std::to_string(d.count()) + "ms_us",
                       static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(shortest).count()));
    }
}

} // namespace
