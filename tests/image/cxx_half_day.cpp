// The C++ layer's longest durations that are not of days: every(12h) and
// an after() that arms exactly half a day. Neither may link the code for
// days.
#include <delaygate/delaygate.hpp>

using namespace std::chrono_literals;

volatile int ends;

int main() {
    static delaygate::Timer period;
    static delaygate::Timer delay;
    for (;;) {
        if (period.every(12h)) {
            ends = ends + 1;
        }
        if (delay.after(12h - 10ms)) { // arms a hundredth more: half a day
            ends = ends + 1;
        }
    }
}
