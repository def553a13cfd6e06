// Pause and resume of a numbered slot. Apart from the table (slot_table.cpp)
// and from the caller's timers' forms (pause.cpp), so that a program that
// polls slots without pausing them links no pause, and one that pauses
// only its own timers links no table.
#include "delaygate/delaygate.h"
#include "timer_word.h"

using namespace delaygate;

namespace {

// DelaygateSlot tells a slot number out of range, as the other slot
// operations do (with hsec 0), and answers NULL.
void SlotSetPaused(int32_t pos, bool resume) {
    DelaygateTimer* const slot = DelaygateSlot(pos);
    if (slot != nullptr) {
        SetPaused(&slot->state_, resume, 0, 0, pos);
    }
}

} // namespace

extern "C" void DelaygatePause(int32_t pos) { SlotSetPaused(pos, false); }

extern "C" void DelaygateResume(int32_t pos) { SlotSetPaused(pos, true); }
