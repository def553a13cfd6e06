// The table of delay slots, its poll and its queries. Lock-free where the
// processor has atomics: every operation may run in any number of threads
// at once. Elsewhere (ARMv6-M, AVR) each slot operation masks interrupts
// for a few instructions, so a main loop and interrupt handlers may share
// the table. Portable C++11 that needs nothing of the C++ standard library.
#include "clock_seam.h"
#include "delaygate/delay_slots.h"
#include "slot_word.h"
#include "time_units.h"

// How many slots the table has: 100 unless the build says otherwise (a
// chip with 2 KB of RAM may want fewer). Each takes 4 bytes.
#ifndef DELAYGATE_SLOT_COUNT
#define DELAYGATE_SLOT_COUNT 100 // NOLINT(cppcoreguidelines-macro-usage): a build setting
#endif

using namespace delaygate;

namespace {

constexpr int32_t kSlotCount = DELAYGATE_SLOT_COUNT;
static_assert(kSlotCount > 0 && kSlotCount <= 1000000, "a slot count of 1 to 1000000");
constexpr int32_t kTrue = -1; // truth travels as all bits set
constexpr int32_t kFalse = 0;

// Each slot is one 32-bit word holding both its running flag and its
// deadline, so that no poll can see a slot running with the deadline of
// an earlier delay. A deadline is below two days (a reading below one day
// plus a delay of at most one), so it fits in 25 bits.
constexpr uint32_t kRunning = 0x80000000U;
constexpr uint32_t kDeadlineBits = 0x01FFFFFFU;
static_assert(2 * kHundredthsPerDay - 1 <= kDeadlineBits, "a deadline fits beside the flag");

bool IsRunning(uint32_t slot) { return (slot & kRunning) != 0; }
uint32_t Deadline(uint32_t slot) { return slot & kDeadlineBits; }

// Static storage starts zeroed: every slot idle. That is why the table
// needs no clearing on first use, and must not have one: with threads, a
// clear could undo another thread's first arming. An idle slot that ran
// out keeps the deadline of its last delay, unused.
//
// A poll stores to its slot only when the slot changes (arming, an end, a
// cancel): polls of a running slot only load, so threads polling
// neighbouring slots do not fight over the cache line they share.
SlotWord runningAndDeadline[kSlotCount];
static_assert(sizeof(SlotWord) == 4, "4 bytes a slot");

// A delay the half-day rule can time: a negative one or one longer than a
// day would put the deadline where no later reading reaches it.
bool Armable(int32_t hsec) {
    return hsec > 0 && static_cast<uint32_t>(hsec) <= kHundredthsPerDay;
}

// A period the half-day window can time: each deadline must lie within
// half a day of the polls that judge it.
bool PeriodTimable(int32_t hsec) {
    return hsec > 0 && static_cast<uint32_t>(hsec) <= kHundredthsPerHalfDay;
}

// Midnight rule: readings restart from 0 every day and no date is kept. A
// deadline more than half a day ahead can only mean the reading was taken
// on the day after the one the delay was armed in.
uint32_t JudgedReading(uint32_t deadline, uint32_t reading) {
    if (ToSigned(deadline - reading) > static_cast<int32_t>(kHundredthsPerHalfDay)) {
        return reading + kHundredthsPerDay;
    }
    return reading;
}

// Hundredths from reading to deadline; 0 once it is reached.
uint32_t Left(uint32_t deadline, uint32_t reading) {
    const uint32_t judged = JudgedReading(deadline, reading);
    return deadline > judged ? deadline - judged : 0;
}

// The slot word after a reached deadline, for a periodic poll: the next
// point of the same phase that lies ahead of the judged reading (deadline
// plus the least whole number of periods), however many periods the poll
// came late. A judged reading in the next day means the day has turned:
// the new deadline moves back a day with it, so deadlines stay below two
// days however long the slot keeps running.
uint32_t NextOnPhase(uint32_t deadline, uint32_t judged, uint32_t period) {
    const uint32_t periods = (judged - deadline) / period + 1;
    const uint32_t next = deadline + periods * period;
    return kRunning | (judged >= kHundredthsPerDay ? next - kHundredthsPerDay : next);
}

bool InTable(int32_t pos) { return pos >= 0 && pos < kSlotCount; }

// A poll's view of a slot it found as `seen`: the deadline and the judged
// reading it compares. For an idle slot, the deadline of a delay of hsec
// armed now. Both readings come before anything changes the slot: a delay
// already over by the second one must never be seen running by another
// poll, which could otherwise report its end and lose its own delay.
struct View {
    uint32_t deadline;
    uint32_t lastReading;
};

View Look(uint32_t seen, int32_t hsec) {
    View view{};
    view.deadline = IsRunning(seen) ? Deadline(seen) : NowHundredths() + static_cast<uint32_t>(hsec);
    view.lastReading = JudgedReading(view.deadline, NowHundredths());
    return view;
}

// One poll of a slot. A delay (periodic false) leaves the slot idle at its
// end; a periodic slot is re-armed on its phase in the same compare-and-
// swap that reports the end, so it is never idle in between.
int32_t Poll(int32_t pos, int32_t hsec, bool periodic) {
    if (!InTable(pos)) {
        return kFalse;
    }
    SlotWord& slot = runningAndDeadline[pos];
    if (hsec == 0) {
        slot.Store(0);
        return kFalse;
    }
    const bool rearm = periodic && PeriodTimable(hsec);
    const bool armable = periodic ? rearm : Armable(hsec);
    uint32_t seen = slot.Load();
    // Each pass judges the slot as `seen`; a compare-and-swap that finds
    // the slot changed by another poll starts a new pass with what it holds.
    for (;;) {
        if (!IsRunning(seen) && !armable) {
            return kFalse; // over before it began; the slot stays idle
        }
        const View view = Look(seen, hsec);
        if (view.deadline > view.lastReading) {
            if (IsRunning(seen) || slot.CompareExchange(&seen, kRunning | view.deadline)) {
                return kTrue;
            }
            continue;
        }
        if (!IsRunning(seen) && !rearm) {
            return kFalse; // armed and over at once: the slot stays as it was
        }
        // The deadline is reached. Exactly one poll reports it: the one
        // whose compare-and-swap moves the slot on.
        const uint32_t next =
            rearm ? NextOnPhase(view.deadline, view.lastReading, static_cast<uint32_t>(hsec))
                  : view.deadline;
        if (slot.CompareExchange(&seen, next)) {
            return kFalse;
        }
    }
}

} // namespace

extern "C" int32_t Delaygate(int32_t pos, int32_t hsec) { return Poll(pos, hsec, false); }

extern "C" int32_t DelaygateEvery(int32_t pos, int32_t hsec) { return Poll(pos, hsec, true); }

extern "C" int32_t DelaygateRemaining(int32_t pos) {
    if (!InTable(pos)) {
        return 0;
    }
    const uint32_t slot = runningAndDeadline[pos].Load();
    if (!IsRunning(slot)) {
        return 0;
    }
    return static_cast<int32_t>(Left(Deadline(slot), NowHundredths()));
}

extern "C" int32_t DelaygateNextDue(void) {
    bool haveReading = false; // read the clock once, and only for a running slot
    uint32_t reading = 0;
    uint32_t least = 0;
    for (const SlotWord& entry : runningAndDeadline) {
        const uint32_t slot = entry.Load();
        if (!IsRunning(slot)) {
            continue;
        }
        if (!haveReading) {
            reading = NowHundredths();
            least = kDeadlineBits; // more than any time left
            haveReading = true;
        }
        const uint32_t left = Left(Deadline(slot), reading);
        least = left < least ? left : least;
    }
    return haveReading ? static_cast<int32_t>(least) : -1;
}
