// The library against the model of its documented rules, over random
// sequences of every public operation, on the fake clock: small and large
// steps, midnight, steps back, and the clock moving between the two
// readings of an arming poll. Fixed seeds, so that a failure repeats.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fake_clock.h"
#include "delaygate/delaygate.h"
#include "model/describe.h"
#include "model/differential.h"

namespace {

void Set(int32_t day, uint32_t reading) {
    fakeclock::SetDay(day);
    fakeclock::Set(reading);
}
void MoveAfterNextRead(uint32_t reading) { fakeclock::MoveAfterNextRead(reading); }

// Built twice: with the fake as the application's clock, which gives the
// time of day alone, and as a time base that keeps a date.
#ifdef DELAYGATE_TEST_DATED_FAKE
constexpr int kKeepsDate = 1;
#else
constexpr int kKeepsDate = 0;
#endif

TEST(Model, LibraryAgreesWithTheModelOverRandomSequences) {
    const DiffClock clock{Set, MoveAfterNextRead, nullptr, 0, 1, DelaygateLocalClock, kKeepsDate, 0};
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        DiffSeeded seeded{seed};
        DiffFailure failure{};
        ASSERT_EQ(DiffRun(&clock, DiffSource{DiffTakeSeeded, &seeded}, 3000, &failure), 0)
            << "seed " << seed << ", " << model::Describe(failure);
    }
}

// Inputs the model fuzzer found, each replayed as the fuzzer ran it: its
// bytes are the run's choices, on the same clock.
TEST(Model, LibraryAgreesWithTheModelOnTheFuzzersInputs) {
    const DiffClock clock{Set, MoveAfterNextRead, nullptr, 0, 1, DelaygateLocalClock, kKeepsDate, 0};
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(DELAYGATE_MODEL_CORPUS)) {
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        DiffBytes input{bytes.data(), bytes.size(), 0};
        DiffFailure failure{};
        EXPECT_EQ(DiffRun(&clock, DiffSource{DiffTakeBytes, &input}, 1 << 20, &failure), 0)
            << entry.path().filename() << ", " << model::Describe(failure);
        ++replayed;
    }
    EXPECT_GT(replayed, 0) << "no inputs in " << DELAYGATE_MODEL_CORPUS;
}

} // namespace
