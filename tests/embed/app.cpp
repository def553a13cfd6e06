// Calls the embedded library from C++; exits 0 when its answers are right.
#include <delaygate/delaygate.h>

#include <cstdio>

int main() {
    const bool ok = Delaygate(-1, 5) == 0 && Delaygate(99, 100) == -1 &&
                    ClockHundredths(ClockReading{0, 12, 0, 0}) == 4320000;
    std::printf("C++ program, delaygate %s: %s\n", DELAYGATE_VERSION_STRING,
                ok ? "ok" : "wrong answers");
    return ok ? 0 : 1;
}
