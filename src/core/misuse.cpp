// The misuse handler: where calls that cannot be served as asked are told.
#include "delaygate/delaygate.h"
#include "timer_word.h"
#include "word_access.h"

namespace {

// Set rarely, read only on misuse. NULL: nobody is told.
DelaygateMisuseHandler installed = nullptr;

// True while this thread runs the handler. A handler may call the library,
// and a misuse it makes there is not told: telling it would call the
// handler again, without end. Per thread where there are threads, so that
// one thread's handler never silences another's misuse. On a chip with no
// operating system one flag serves the core: an interrupt that misuses the
// library while the main loop's handler runs is not told either.
#if defined(__unix__) || defined(__APPLE__) || defined(_WIN32)
thread_local bool telling = false;
#else
bool telling = false;
#endif

} // namespace

namespace delaygate {

[[gnu::noinline, gnu::cold]] void ReportMisuse(int32_t what, int32_t pos, int32_t hsec) {
    const DelaygateMisuseHandler current = LoadPointer(&installed);
    if (current == nullptr || telling) {
        return;
    }
    telling = true;
    current(what, pos, hsec);
    telling = false;
}

} // namespace delaygate

extern "C" DelaygateMisuseHandler DelaygateOnMisuse(DelaygateMisuseHandler handler) {
    return delaygate::ExchangePointer(&installed, handler);
}
