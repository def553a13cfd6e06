// The numbered slots' next end. Apart from the table (slot_table.cpp) and
// from the next end of one's own timers (next_end.cpp), so that a program
// that polls slots links none of the next end, and one that asks it of its
// own timers none of the table.
#include "delaygate/delaygate.h"
#include "timer_word.h"

using namespace delaygate;

extern "C" int32_t DelaygateNextEnd(uint32_t* end) {
    return NextEndOf(DelaygateSlot(0), static_cast<uint32_t>(DELAYGATE_SLOT_COUNT), end);
}
