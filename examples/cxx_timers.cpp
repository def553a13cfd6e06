// The C++ layer: timers of the program's own with std::chrono durations,
// and misuse told to a handler. Prints what fired and exits 0.
#include <chrono>
#include <cstdio>
#include <thread>

#include <delaygate/delaygate.hpp>

using namespace std::chrono_literals;

int main() {
    DelaygateOnMisuse([](int32_t what, int32_t pos, int32_t hsec) {
        std::fprintf(stderr, "delaygate misuse %d (slot %d, %d hundredths)\n", what, pos, hsec);
    });
    delaygate::Timer tick;
    delaygate::Timer stop;
    int ticks = 0;
    stop.after(1s); // arms
    for (;;) {
        if (tick.every(200ms)) {
            ++ticks;
        }
        if (stop.after(1s)) {
            break;
        }
        std::this_thread::sleep_for(1ms);
    }
    std::printf("one second: %d ticks of 0.2 s\n", ticks);
    return ticks >= 4 ? 0 : 1;
}
