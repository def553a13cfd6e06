// The table of delay slots and its poll.
#include "clock_seam.h"
#include "delaygate/delay_slots.h"
#include "time_units.h"

using namespace delaygate;

namespace {

constexpr int32_t kSlotCount = 100;
constexpr int32_t kTrue = -1; // truth travels as all bits set
constexpr int32_t kFalse = 0;

// Zero-initialised static storage: every slot starts idle. deadline and
// lastReading are only meaningful while running[pos] is kTrue.
int32_t running[kSlotCount];
uint32_t deadline[kSlotCount];
uint32_t lastReading[kSlotCount];
int32_t tableReady; // kSlotCount once the first valid poll has cleared the table

// A delay the half-day rule can time: a negative one or one longer than a
// day would put the deadline where no later reading reaches it.
bool Armable(int32_t hsec) {
    return hsec > 0 && static_cast<uint32_t>(hsec) <= kHundredthsPerDay;
}

} // namespace

extern "C" int32_t Delaygate(int32_t pos, int32_t hsec) {
    if (pos < 0 || pos >= kSlotCount) {
        return kFalse;
    }
    if (tableReady == 0) {
        for (int32_t& slot : running) {
            slot = kFalse;
        }
        tableReady = kSlotCount;
    }
    if (hsec == 0) {
        running[pos] = kFalse;
        return kFalse;
    }
    if (running[pos] == kFalse) {
        if (!Armable(hsec)) {
            return kFalse; // over before it began; the slot stays idle
        }
        deadline[pos] = NowHundredths() + static_cast<uint32_t>(hsec);
        running[pos] = kTrue;
    }
    uint32_t reading = NowHundredths();
    // Midnight rule: readings restart from 0 every day and no date is kept.
    // A deadline more than half a day ahead can only mean the reading was
    // taken on the day after the one the delay was armed in.
    if (ToSigned(deadline[pos] - reading) > static_cast<int32_t>(kHundredthsPerHalfDay)) {
        reading += kHundredthsPerDay;
    }
    lastReading[pos] = reading;
    if (deadline[pos] <= reading) {
        running[pos] = kFalse;
    }
    return running[pos];
}
