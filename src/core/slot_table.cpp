// The numbered slots: a table of timers, polled through the same code as a
// caller's own timers (timer.cpp). In a file of its own, so that a program
// that uses only its own timers does not link the table.
#include "clock_seam.h"
#include "delaygate/delaygate.h"
#include "timer_word.h"
#include "word_access.h"

using namespace delaygate;

namespace {

// How many slots the table has: DELAYGATE_SLOT_COUNT of the build's
// configuration (100 unless the build says otherwise). Each takes 4 bytes.
constexpr int32_t kSlotCount = DELAYGATE_SLOT_COUNT;
static_assert(kSlotCount > 0 && kSlotCount <= 1000000, "a slot count of 1 to 1000000");

// Static storage starts zeroed: every slot idle. That is why the table
// needs no clearing on first use, and must not have one: with threads, a
// clear could undo another thread's first arming. An idle slot that ran
// out keeps the deadline of its last delay, unused.
//
// A poll stores to its slot only when the slot changes (arming, an end, a
// cancel): polls of a running slot only load, so threads polling
// neighbouring slots do not fight over the cache line they share.
DelaygateTimer slots[kSlotCount];

// A slot number outside the table, told; answers what a plain poll
// answers for it, so that the poll ends in a jump here. Out of line and
// cold.
[[gnu::noinline, gnu::cold]] int32_t TellSlot(int32_t pos, int32_t hsec) {
    Tell(DELAYGATE_MISUSE_SLOT, pos, hsec);
    return kFalse;
}

// True for a slot number in the table; tells nobody.
bool Within(int32_t pos) { return static_cast<uint32_t>(pos) < static_cast<uint32_t>(kSlotCount); }

// True for a slot number in the table; otherwise tells the misuse handler.
// Inline: on the valid path a compare and a branch.
inline bool InTable(int32_t pos, int32_t hsec) {
    if (Within(pos)) {
        return true;
    }
    TellSlot(pos, hsec);
    return false;
}

// One body for both plain polls. Built for size on a 32-bit core, each is
// a jump here; an 8-bit core keeps a copy in each, where the jump would
// cost its slot poll more cycles than the copy costs bytes.
#if defined(__OPTIMIZE_SIZE__) && !defined(__AVR__)
[[gnu::noinline]]
#endif
int32_t PollSlot(int32_t pos, int32_t hsec, bool periodic) {
    return Within(pos) ? PollWord(&slots[pos].state_, hsec, periodic, pos) : TellSlot(pos, hsec);
}

} // namespace

extern "C" int32_t Delaygate(int32_t pos, int32_t hsec) { return PollSlot(pos, hsec, false); }

extern "C" int32_t DelaygateEvery(int32_t pos, int32_t hsec) { return PollSlot(pos, hsec, true); }

extern "C" int32_t DelaygateStatus(int32_t pos, int32_t hsec, int32_t now, int32_t how) {
    return InTable(pos, hsec) ? WordStatus(&slots[pos].state_, hsec, now, how, pos) : kStatusMisuse;
}

extern "C" int32_t DelaygateRunning(int32_t pos) {
    return InTable(pos, 0) && IsRunning(LoadWord(&slots[pos].state_)) ? kTrue : kFalse;
}

extern "C" DelaygateTimer* DelaygateSlot(int32_t pos) {
    return InTable(pos, 0) ? &slots[pos] : nullptr;
}

uint32_t* delaygate::SlotWord(int32_t pos, int32_t hsec) {
    return InTable(pos, hsec) ? &slots[pos].state_ : nullptr;
}

extern "C" int32_t DelaygateRemaining(int32_t pos) {
    if (!InTable(pos, 0)) {
        return 0;
    }
    const uint32_t word = LoadWord(&slots[pos].state_);
    uint32_t reading = 0; // the clock only if it runs
    if (IsRunning(word) && !ReadDayClock(pos, &reading)) {
        return 0;
    }
    return RemainingOf(word, reading);
}

extern "C" int32_t DelaygateNextDue(void) {
    return LeastLeft(slots, static_cast<uint32_t>(kSlotCount),
                     [](uint32_t* reading) { return ReadDayClock(kOwnTimer, reading); });
}
