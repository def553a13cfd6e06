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

// A slot number outside the table, told with the hsec given. Cold.
[[gnu::noinline, gnu::cold]] void TellSlot(int32_t pos, int32_t hsec) {
    Tell(DELAYGATE_MISUSE_SLOT, pos, hsec);
}

// The word of slot pos, or NULL for a number out of range, told.
uint32_t* Word(int32_t pos, int32_t hsec) {
    if (static_cast<uint32_t>(pos) < static_cast<uint32_t>(kSlotCount)) {
        return &slots[pos].state_;
    }
    TellSlot(pos, hsec);
    return nullptr;
}

// One body for both plain polls, with the short path in it.
[[gnu::noinline]] int32_t PollSlot(int32_t pos, int32_t hsec, How how) {
    uint32_t* const word = Word(pos, hsec);
    return word != nullptr ? Poll(word, hsec, how, SlotOf, 0) : kFalse;
}

} // namespace

int32_t delaygate::SlotOf(const uint32_t* word) {
    return static_cast<int32_t>(reinterpret_cast<const DelaygateTimer*>(word) - slots); // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast): the word is a slot's only member
}

extern "C" int32_t Delaygate(int32_t pos, int32_t hsec) { return PollSlot(pos, hsec, 0); }

extern "C" int32_t DelaygateEvery(int32_t pos, int32_t hsec) {
    return PollSlot(pos, hsec, DELAYGATE_POLL_EVERY);
}

extern "C" int32_t DelaygateStatus(int32_t pos, int32_t hsec, int32_t now, int32_t how) {
    uint32_t* const word = Word(pos, hsec);
    return word != nullptr ? WordStatus(word, hsec, now, how, pos) : kStatusMisuse;
}

extern "C" int32_t DelaygateRunning(int32_t pos) {
    const uint32_t* const word = Word(pos, 0);
    return word != nullptr && IsRunning(LoadWord(word)) ? kTrue : kFalse;
}

extern "C" DelaygateTimer* DelaygateSlot(int32_t pos) {
    return Word(pos, 0) != nullptr ? &slots[pos] : nullptr;
}

uint32_t* delaygate::SlotWord(int32_t pos, int32_t hsec) { return Word(pos, hsec); }

extern "C" int32_t DelaygateRemaining(int32_t pos) {
    const uint32_t* const word = Word(pos, 0);
    return word != nullptr ? RemainingOf(word, 0, 0, pos) : 0;
}

extern "C" int32_t DelaygateNextDue(void) {
    return LeastLeft(slots, static_cast<uint32_t>(kSlotCount), 0, 0);
}

extern "C" int32_t DelaygateNextDueAt(int32_t now) {
    if (BadNow(kOwnTimer, now)) {
        return 0;
    }
    return LeastLeft(slots, static_cast<uint32_t>(kSlotCount), DELAYGATE_POLL_AT, static_cast<uint32_t>(now));
}
