// The C++ layer on a microcontroller with a C++ standard library: a timer
// of the program's own with a std::chrono period.
#include <delaygate/delaygate.hpp>

using namespace std::chrono_literals;

volatile int ends;

int main() {
    static delaygate::Timer timer;
    for (;;) {
        if (timer.every(250ms)) {
            ends = ends + 1;
        }
    }
}
