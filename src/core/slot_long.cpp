// Delays and periods of days on a numbered slot. Apart from the table
// (slot_table.cpp) and from the code for days (long_timer.cpp), so that a
// program that polls slots links none of the second, and one that arms
// days only on its own timers none of the first.
#include "delaygate/delaygate.h"
#include "timer_word.h"

using namespace delaygate;

extern "C" int32_t DelaygateLong(int32_t pos, int32_t hsec, int32_t now, int32_t how) {
    uint32_t* const word = SlotWord(pos, hsec);
    return word != nullptr ? WordOfDays(word, hsec, now, how, pos) : kStatusMisuse;
}
