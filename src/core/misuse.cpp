// The misuse handler: where calls that cannot be served as asked are told.
#include <stdint.h>

#include "delaygate/delaygate.h"
#include "timer_word.h"
#include "word_access.h"

// Calls `handler` with *running set to `report`, and sets it back to NULL
// however the call ends: by a return, or by a C++ exception that unwinds
// through it. In C (misuse_call.c), so that the cleanup needs only the C
// library's unwinder, never the C++ runtime.
extern "C" void DelaygateCallMisuseHandler(DelaygateMisuseHandler handler, int32_t what, int32_t pos,
                                           int32_t value, const void** running, const void* report);

namespace {

// Set rarely, read only on misuse. NULL: nobody is told.
DelaygateMisuseHandler installed = nullptr;

// Per thread where there are threads, so that one thread's handler never
// silences another's misuse. On a chip with no operating system one marker
// serves the core: an interrupt that misuses the library while the main
// loop's handler runs is not told either.
#if defined(__unix__) || defined(__APPLE__) || defined(_WIN32)
#define DELAYGATE_PER_THREAD thread_local // NOLINT(cppcoreguidelines-macro-usage)
#else
#define DELAYGATE_PER_THREAD // NOLINT(cppcoreguidelines-macro-usage)
#endif

// Where on this thread's stack the report lies whose handler runs now;
// NULL when none runs. Every stack here grows down: a report made inside
// the handler lies deeper, at a lower address. A handler that returns, or
// leaves by a C++ exception, is forgotten as it leaves; one that leaves by
// longjmp is forgotten by the next report made from no deeper, or by
// DelaygateOnMisuse.
DELAYGATE_PER_THREAD const void* running = nullptr;

// True when `here` lies deeper in the stack than the running handler's
// report: a misuse the handler makes itself.
bool InsideHandler(const void* here) {
    return running != nullptr &&
           reinterpret_cast<uintptr_t>(here) < reinterpret_cast<uintptr_t>(running); // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast): stack addresses compared
}

} // namespace

[[gnu::noinline, gnu::cold]] void delaygate::ReportMisuse(int32_t what, int32_t pos, int32_t value) {
    const DelaygateMisuseHandler handler = LoadPointer(&installed);
    const char here = 0; // this report's place on the stack
    if (handler == nullptr || InsideHandler(&here)) {
        return; // nobody to tell, or the handler's own misuse: telling it would call it again
    }
    DelaygateCallMisuseHandler(handler, what, pos, value, &running, &here);
}

extern "C" DelaygateMisuseHandler DelaygateOnMisuse(DelaygateMisuseHandler handler) {
    // Called from no deeper than the running handler's report, that handler
    // has left, by longjmp: forget it. A handler that installs one itself
    // is deeper, and changes nothing.
    const char here = 0; // this call's place on the stack
    if (!InsideHandler(&here)) {
        running = nullptr;
    }
    return delaygate::ExchangePointer(&installed, handler);
}
