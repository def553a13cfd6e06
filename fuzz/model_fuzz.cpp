// libFuzzer target: the differential run of the library against the model
// of its documented rules, with every choice of the run (operation, timer,
// delay, `now`, clock step) taken from the input. A disagreement aborts
// with the run's last steps.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "delaygate/delaygate.h"
#include "fake_clock.h"
#include "model/describe.h"
#include "model/differential.h"

namespace {

void Set(int32_t /*day*/, uint32_t reading) { fakeclock::Set(reading); }
void MoveAfterNextRead(uint32_t reading) { fakeclock::MoveAfterNextRead(reading); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const DiffClock clock{Set, MoveAfterNextRead, nullptr, 0, 1, DelaygateLocalClock, 0, 0};
    DiffBytes input{data, size, 0};
    DiffFailure failure{};
    if (DiffRun(&clock, DiffSource{DiffTakeBytes, &input}, 1 << 20, &failure) != 0) {
        std::fprintf(stderr, "library and model disagree at %s\n", model::Describe(failure).c_str());
        std::abort();
    }
    return 0;
}
