/* The call of a misuse handler, and the marker of the running handler it
 * sets and clears (misuse.cpp). In C: where the library is built to unwind
 * (-fexceptions, on every platform with an operating system), a C++
 * exception that leaves the handler runs the cleanup below on its way out,
 * and the cleanup needs only the C library's unwinder, so that C programs
 * link the library without the C++ runtime. */
#include <stddef.h>
#include <stdint.h>

#include "delaygate/delaygate.h"

void DelaygateCallMisuseHandler(DelaygateMisuseHandler handler, int32_t what, int32_t pos,
                                int32_t value, const void **running, const void *report);

#if defined(__GNUC__) || defined(__clang__)
/* Forgets the running handler's report, however its call ends. */
static void Forget(const void ***running) { **running = NULL; }
#define DELAYGATE_FORGOTTEN_AT_EXIT __attribute__((cleanup(Forget))) /* NOLINT(cppcoreguidelines-macro-usage) */
#else
#define DELAYGATE_FORGOTTEN_AT_EXIT /* NOLINT(cppcoreguidelines-macro-usage) */
#endif

void DelaygateCallMisuseHandler(DelaygateMisuseHandler handler, int32_t what, int32_t pos,
                                int32_t value, const void **running, const void *report) {
    const void **marker DELAYGATE_FORGOTTEN_AT_EXIT = running;
    *marker = report;
    handler(what, pos, value);
#if !defined(__GNUC__) && !defined(__clang__)
    *marker = NULL; /* no cleanup attribute: forgotten at a return only */
#endif
}
