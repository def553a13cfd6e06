"""A polling loop's pass over running timers, measured in one run: the
library's own timers judged against one DelaygateNow() (100 and 10,000 of
them), the same through the C++ layer, the numbered table (a clock reading
per poll), libuv's uv_run(UV_RUN_NOWAIT) over 100 uv_timer_t, and
hand-rolled std::chrono::steady_clock loops that read the clock once per
pass and once per check. Targets for the owned pass over 100 timers: at
most 1.5 times the hand-rolled loop that reads once, at most 0.75 times
libuv's pass; the C++ pass at most 1.1 times the C pass; the cost per check
the same at 100 and 10,000 timers (reported, not asserted).

Usage: pass_ratios.py BUILD-DIR [--repetitions N]
"""
import argparse

import built

OWN = "BM_PassOwnTimersOneReading/100"
OWN_MANY = "BM_PassOwnTimersOneReading/10000"
CXX = "BM_PassCxxTimersOneReading"
LIBUV = "BM_PassLibuvNoWait"
HAND = "BM_PassSteadyClockOneReading"
ROWS = [
    (OWN, "own timers, one DelaygateNow() a pass"),
    (CXX, "C++ Timer::after(d, at), one now() a pass"),
    ("BM_PassNumberedSlots", "numbered slots, Delaygate (a reading each)"),
    (LIBUV, "libuv: uv_run(UV_RUN_NOWAIT), 100 uv_timer_t"),
    (HAND, "steady_clock, one reading a pass"),
    ("BM_PassSteadyClockEachCheck", "steady_clock, a reading each check"),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", help="the CMake build folder")
    parser.add_argument("--repetitions", type=int, default=10)
    args = parser.parse_args()
    bench = built.program(args.build, "bench", "delaygate_pass_bench",
                          needs=built.BENCHMARKS + ", and libuv (Debian: libuv1-dev)")
    medians = {}
    for result in built.run_benchmark(bench, args.repetitions)["benchmarks"]:
        if result.get("aggregate_name", "median") == "median":
            medians[result["run_name"]] = result["cpu_time"]
    print("%-46s %10s %10s" % ("a pass over 100 timers, median of %d" % args.repetitions,
                                "ns", "/ own"))
    for name, label in ROWS:
        print("%-46s %10.1f %10.2f" % (label, medians[name], medians[name] / medians[OWN]))
    print("own timers / steady_clock, one reading: %.2f (target <= 1.5)"
          % (medians[OWN] / medians[HAND]))
    print("own timers / libuv: %.2f (target <= 0.75)" % (medians[OWN] / medians[LIBUV]))
    print("C++ layer / C: %.2f (target <= 1.1)" % (medians[CXX] / medians[OWN]))
    # A pass is one clock read and a check per timer: over 100 timers the
    # read still weighs on each check, over 10,000 it hardly does.
    print("ns per check: %.2f over 100 timers, %.2f over 10,000; %.2f each between the two"
          " (target: flat)" % (medians[OWN] / 100, medians[OWN_MANY] / 10000,
                               (medians[OWN_MANY] - medians[OWN]) / 9900))


if __name__ == "__main__":
    main()
