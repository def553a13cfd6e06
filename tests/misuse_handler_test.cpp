// A misuse handler that returns, leaves by longjmp or by an exception (as
// test frameworks' failures do), and handlers on two threads at once: the
// guard that keeps a handler from hearing its own misuse must silence
// nothing else. Built twice, with and without the asynchronous unwind
// tables of the program that calls the library, and run on the static and
// on the shared library: the library's promises do not depend on them.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdint>
#include <stdexcept>
#include <thread>
#include <vector>

#include "delaygate/delaygate.h"

namespace {

struct Told {
    int32_t what;
    int32_t pos;
    int32_t value;
    bool operator==(const Told& other) const {
        return what == other.what && pos == other.pos && value == other.value;
    }
};
std::ostream& operator<<(std::ostream& out, const Told& t) {
    return out << "{what " << t.what << ", pos " << t.pos << ", value " << t.value << "}";
}

std::vector<Told> told;

class HandlerExits : public ::testing::Test {
protected:
    void SetUp() override { told.clear(); }
    void TearDown() override { DelaygateOnMisuse(previous_); }
    void Install(DelaygateMisuseHandler handler) { previous_ = DelaygateOnMisuse(handler); }

private:
    DelaygateMisuseHandler previous_ = nullptr;
};

std::jmp_buf leaving;
void LongjmpHandler(int32_t what, int32_t pos, int32_t value) {
    told.push_back({what, pos, value});
    std::longjmp(leaving, 1); // NOLINT(cert-err52-cpp): what a C test framework does
}

void ThrowingHandler(int32_t what, int32_t pos, int32_t value) {
    told.push_back({what, pos, value});
    throw std::runtime_error("misuse");
}

// A misuse made a few frames deeper than the first, each frame writing
// its own stack.
// NOLINTNEXTLINE(misc-no-recursion): the depth is the point, and bounded
[[gnu::noinline]] void MisuseDeeper(int depth, int32_t pos) {
    volatile char scratch[64];
    for (auto& c : scratch) {
        c = static_cast<char>(depth);
    }
    if (depth > 0) {
        MisuseDeeper(depth - 1, pos);
    } else {
        Delaygate(pos, 10);
    }
}

TEST_F(HandlerExits, AHandlerLeftByLongjmpIsForgottenByTheNextReportFromNoDeeper) {
    Install(LongjmpHandler);
    for (volatile int32_t k = 0; k < 3; k = k + 1) {
        if (setjmp(leaving) == 0) { // NOLINT(cert-err52-cpp): what a C test framework does
            Delaygate(-1 - k, 10);
        }
    }
    const std::vector<Told> expected = {{DELAYGATE_MISUSE_SLOT, -1, 10},
                                        {DELAYGATE_MISUSE_SLOT, -2, 10},
                                        {DELAYGATE_MISUSE_SLOT, -3, 10}};
    EXPECT_EQ(told, expected) << "one report per misuse made from the same depth";
}

TEST_F(HandlerExits, AHandlerLeftByLongjmpIsForgottenWhenTheHandlerIsInstalledAgain) {
    // The documented rule: after a longjmp out of the handler, the program
    // calls DelaygateOnMisuse again. Then a misuse made deeper than the one
    // whose handler left is told too.
    Install(LongjmpHandler);
    for (volatile int32_t k = 0; k < 3; k = k + 1) {
        if (setjmp(leaving) == 0) { // NOLINT(cert-err52-cpp): what a C test framework does
            if (k == 0) {
                Delaygate(-1, 10);
            } else {
                MisuseDeeper(4 * k, -1 - k);
            }
        } else {
            DelaygateOnMisuse(LongjmpHandler);
        }
    }
    const std::vector<Told> expected = {{DELAYGATE_MISUSE_SLOT, -1, 10},
                                        {DELAYGATE_MISUSE_SLOT, -2, 10},
                                        {DELAYGATE_MISUSE_SLOT, -3, 10}};
    EXPECT_EQ(told, expected) << "a misuse 4 and 8 frames deeper, each after the handler's install";
}

TEST_F(HandlerExits, AHandlerLeftByAnExceptionIsForgottenOnItsWayOut) {
    Install(ThrowingHandler);
    int caught = 0;
    for (int32_t k = 0; k < 3; ++k) {
        try {
            DelaygateTimerPoll(nullptr, k);
        } catch (const std::runtime_error&) {
            ++caught;
        }
    }
    try {
        MisuseDeeper(4, 100);
    } catch (const std::runtime_error&) {
        ++caught;
    }
    EXPECT_EQ(caught, 4);
    const std::vector<Told> expected = {{DELAYGATE_MISUSE_NULL_TIMER, -1, 0},
                                        {DELAYGATE_MISUSE_NULL_TIMER, -1, 1},
                                        {DELAYGATE_MISUSE_NULL_TIMER, -1, 2},
                                        {DELAYGATE_MISUSE_SLOT, 100, 10}};
    EXPECT_EQ(told, expected) << "with no install between: the last made 4 frames deeper";
}

void Recording(int32_t what, int32_t pos, int32_t value) { told.push_back({what, pos, value}); }

TEST_F(HandlerExits, AHandlerThatReturnsIsForgottenAsItReturns) {
    Install(Recording);
    Delaygate(-1, 10);
    MisuseDeeper(6, -2);
    const std::vector<Told> expected = {{DELAYGATE_MISUSE_SLOT, -1, 10},
                                        {DELAYGATE_MISUSE_SLOT, -2, 10}};
    EXPECT_EQ(told, expected);
}

// A handler that misuses the library, having installed itself again. Told
// its own misuse, it would call itself without end: it goes no deeper than
// twice, so that the test tells what it heard.
int handlerDepth = 0;
void SelfInstallingHandler(int32_t what, int32_t pos, int32_t value) {
    told.push_back({what, pos, value});
    if (++handlerDepth <= 2) {
        DelaygateOnMisuse(SelfInstallingHandler);
        Delaygate(-5, 50);
        MisuseDeeper(2, -6);
    }
    --handlerDepth;
}

TEST_F(HandlerExits, AHandlerNeverHearsItsOwnMisuseNotEvenAfterInstallingItself) {
    Install(SelfInstallingHandler);
    Delaygate(-1, 10);
    Delaygate(-2, 20);
    const std::vector<Told> expected = {{DELAYGATE_MISUSE_SLOT, -1, 10},
                                        {DELAYGATE_MISUSE_SLOT, -2, 20}};
    EXPECT_EQ(told, expected);
}

// While this thread's handler runs, another thread misuses the library:
// that misuse is the other thread's own, and is told.
void HandlerThatWaitsForAnotherThread(int32_t what, int32_t pos, int32_t value) {
    told.push_back({what, pos, value});
    if (pos == -1) {
        std::thread([] { Delaygate(-2, 20); }).join();
        Delaygate(-3, 30); // this thread's own, inside its handler: not told
    }
}

TEST_F(HandlerExits, AHandlerRunningOnOneThreadSilencesNoOtherThread) {
    Install(HandlerThatWaitsForAnotherThread);
    Delaygate(-1, 10);
    const std::vector<Told> expected = {{DELAYGATE_MISUSE_SLOT, -1, 10},
                                        {DELAYGATE_MISUSE_SLOT, -2, 20}};
    EXPECT_EQ(told, expected);
}

} // namespace
