// The misuse handler: where calls that cannot be served as asked are told.
#include <stdint.h>

// Where the C library's unwinder walks every frame of a C or C++ program
// (unwind tables are the default there), it confirms what the stack alone
// suggests; see InsideHandler.
#if defined(__linux__) && (defined(__x86_64__) || defined(__i386__) || defined(__aarch64__)) && \
    (defined(__GNUC__) || defined(__clang__))
#include <unwind.h>
#define DELAYGATE_WALKS_THE_STACK 1 // NOLINT(cppcoreguidelines-macro-usage)
#endif

#include "delaygate/delaygate.h"
#include "timer_word.h"
#include "word_access.h"

namespace {

// A stack address (or a function's) as a number, to compare and to match
// what the unwinder reports.
template <typename Pointer>
uintptr_t AddressOf(Pointer pointer) {
    return reinterpret_cast<uintptr_t>(pointer); // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
}

// Set rarely, read only on misuse. NULL: nobody is told.
DelaygateMisuseHandler installed = nullptr;

// Per thread where there are threads, so that one thread's handler never
// silences another's misuse. On a chip with no operating system one guard
// serves the core: an interrupt that misuses the library while the main
// loop's handler runs is not told either.
#if defined(__unix__) || defined(__APPLE__) || defined(_WIN32)
#define DELAYGATE_PER_THREAD thread_local // NOLINT(cppcoreguidelines-macro-usage)
#else
#define DELAYGATE_PER_THREAD // NOLINT(cppcoreguidelines-macro-usage)
#endif

// The handler call that runs on this thread, if any: a token in the frame
// of the report that called it, and the value it holds while that call
// lasts. A handler may call the library, and a misuse it makes there is not
// told: telling it would call the handler again, without end. Such a misuse
// is recognised by the stack, not by a flag that only a return clears: it
// is made deeper than the token, and the token still holds its value. A
// handler that leaves by longjmp or by an exception takes the frame with
// it, so the misuse after it is made no deeper than the token was, or
// where later calls have written over it, and is told again.
struct Telling {
    const volatile uintptr_t* token;
    uintptr_t value;
};
DELAYGATE_PER_THREAD Telling telling = {nullptr, 0};
DELAYGATE_PER_THREAD uintptr_t reports = 0; // tells one report's token from another's

#if defined(DELAYGATE_WALKS_THE_STACK)
// A walk up this thread's stack, counting the live reports (frames of
// ReportMisuse) up to and just past the older report's `token`.
struct Walk {
    uintptr_t report; // where ReportMisuse starts
    uintptr_t token;
    int reports;      // live reports seen, the walking one included
    bool passed;      // the walk reached a frame above the token
};

_Unwind_Reason_Code Step(struct _Unwind_Context* context, void* argument) {
    auto* walk = static_cast<Walk*>(argument);
    if (_Unwind_GetRegionStart(context) == walk->report) {
        ++walk->reports;
    }
    if (_Unwind_GetCFA(context) > walk->token) {
        walk->passed = true;
        return _URC_END_OF_STACK;
    }
    return _URC_NO_REASON;
}

// Whether the frame that holds `token` is gone: true only when the walk
// went past it and found no report there besides the one that walks. A
// report calls nothing but the handler, so a second live report means a
// handler runs. Where the unwinder cannot go on (a frame without unwind
// tables), the answer is false and the token's value decides.
[[gnu::noinline]] bool TokenFrameIsGone(uintptr_t token) {
    Walk walk{AddressOf(&delaygate::ReportMisuse), token, 0, false};
    (void)_Unwind_Backtrace(Step, &walk);
    return walk.passed && walk.reports < 2;
}
#endif

// True when the report whose token lies at `here` is made inside a running
// handler on this thread. Every stack here grows down. The token read may
// lie in a frame a non-local exit left, or in one that has since been
// reused: memory of this thread's stack either way, whatever it holds, so
// the address sanitizer must not judge the read. A frame that nothing has
// written over since still holds the token's value; where the unwinder can
// walk the stack, it tells such a frame from a live one.
[[gnu::no_sanitize_address, gnu::noinline]] bool InsideHandler(const volatile uintptr_t* here) {
    const volatile uintptr_t* const token = telling.token;
    if (token == nullptr || AddressOf(here) >= AddressOf(token) ||
        *token != telling.value) {
        return false;
    }
#if defined(DELAYGATE_WALKS_THE_STACK)
    return !TokenFrameIsGone(AddressOf(token));
#else
    return true;
#endif
}

} // namespace

namespace delaygate {

[[gnu::noinline, gnu::cold]] void ReportMisuse(int32_t what, int32_t pos, int32_t hsec) {
    const DelaygateMisuseHandler current = LoadPointer(&installed);
    if (current == nullptr) {
        return;
    }
    volatile uintptr_t token = ++reports;
    if (InsideHandler(&token)) {
        return;
    }
    const Telling outer = telling;
    telling = Telling{&token, token};
    current(what, pos, hsec);
    telling = outer;
    token = 0;
}

} // namespace delaygate

extern "C" DelaygateMisuseHandler DelaygateOnMisuse(DelaygateMisuseHandler handler) {
    // Installing a handler from no deeper than the report whose handler
    // ran last means that handler has left: if it left by a non-local exit,
    // its token is forgotten here even where the stack cannot be walked. A
    // handler that installs one itself is deeper, and changes nothing.
    volatile uintptr_t here = 0;
    if (AddressOf(&here) >= AddressOf(telling.token)) {
        telling = Telling{nullptr, 0};
    }
    return delaygate::ExchangePointer(&installed, handler);
}
