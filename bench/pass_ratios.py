"""A polling loop's pass over 100 running timers, five ways, measured in one
run: the library's own timers judged against one DelaygateNow(), the
numbered table (a clock reading per poll), libuv's uv_run(UV_RUN_NOWAIT)
over 100 uv_timer_t, and hand-rolled std::chrono::steady_clock loops that
read the clock once per pass and once per check. Targets for the owned
pass: at most 0.2 times libuv's, and at most 4 times the hand-rolled loop
that reads once (reported, not asserted).

Usage: pass_ratios.py BUILD-DIR [--repetitions N]
"""
import argparse

import built

ROWS = [
    ("BM_PassOwnTimersOneReading", "own timers, one DelaygateNow() a pass"),
    ("BM_PassNumberedSlots", "numbered slots, Delaygate (a reading each)"),
    ("BM_PassLibuvNoWait", "libuv: uv_run(UV_RUN_NOWAIT), 100 uv_timer_t"),
    ("BM_PassSteadyClockOneReading", "steady_clock, one reading a pass"),
    ("BM_PassSteadyClockEachCheck", "steady_clock, a reading each check"),
]
OWN = "BM_PassOwnTimersOneReading"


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
    print("own timers / libuv: %.3f (target <= 0.2)"
          % (medians[OWN] / medians["BM_PassLibuvNoWait"]))
    print("own timers / steady_clock, one reading: %.2f (target <= 4)"
          % (medians[OWN] / medians["BM_PassSteadyClockOneReading"]))


if __name__ == "__main__":
    main()
