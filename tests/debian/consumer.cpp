// Uses the installed C++ layer.
#include <chrono>
#include <cstdio>

#include <delaygate/delaygate.hpp>

int main() {
    using namespace std::chrono_literals;
    delaygate::Timer timer;
    // after() arms a hundredth more than asked, so that it never ends early.
    const bool running = !timer.after(1h) && timer.remaining() == delaygate::hundredths(360001);
    std::printf("C++ layer: %s\n", running ? "ok" : "FAILED");
    return running ? 0 : 1;
}
