// The misuse handler: where calls that cannot be served as asked are told.
#include "delaygate/delay_slots.h"
#include "slot_word.h"
#include "timer_word.h"

namespace {

// Set rarely, read only on misuse. NULL: nobody is told.
DelaygateMisuseHandler installed = nullptr;

} // namespace

namespace delaygate {

[[gnu::noinline, gnu::cold]] void ReportMisuse(int32_t what, int32_t pos, int32_t hsec) {
    const DelaygateMisuseHandler current = LoadPointer(&installed);
    if (current != nullptr) {
        current(what, pos, hsec);
    }
}

} // namespace delaygate

extern "C" DelaygateMisuseHandler DelaygateOnMisuse(DelaygateMisuseHandler handler) {
    return delaygate::ExchangePointer(&installed, handler);
}
