// Calls the embedded library from C++14; exits 0 when its answers are right.
#include <delaygate/delaygate.h>

#if __cplusplus != 201402L
#error "built as C++14: delaygate's target must not raise the program's standard"
#endif

#include <cstdio>

int main() {
    const bool ok = Delaygate(-1, 5) == 0 && Delaygate(99, 100) == -1 &&
                    ClockHundredths(ClockReading{0, 12, 0, 0}) == 4320000;
    std::printf("C++ program, delaygate %s: %s\n", DELAYGATE_VERSION_STRING,
                ok ? "ok" : "wrong answers");
    return ok ? 0 : 1;
}
