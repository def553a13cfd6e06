"""Runs the poll benchmarks and prints each one's cost as a ratio of one raw
clock_gettime read of the build's time base (CLOCK_REALTIME for local time,
CLOCK_MONOTONIC for the steady base), measured in the same run (TZ unset).
The repetitions of all benchmarks are interleaved in random order, so that
a slow spell of a shared machine does not fall on one benchmark alone.

Usage: poll_ratios.py BUILD-DIR [--repetitions N]
"""
import argparse
import os

import built

REFERENCE = "BM_RawClockGettime"
# The rows of the performance table in docs/performance.md, in its order and words.
LABELS = [
    ("BM_RawClockGettime", "raw clock_gettime(%s)"),
    ("BM_ReadClockHundredths", "ClockHundredths(ReadClock())"),
    ("BM_PollRunning", "poll of a running slot"),
    ("BM_RunningFloor", "floor: a call, slot load, read, compare"),
    ("BM_PollArming", "poll that arms (two readings), and a cancel"),
    ("BM_ArmingFloor", "floor: a call, two reads, CAS; a store"),
    ("BM_PollCancel", "cancel"),
    ("BM_PollOutOfRange", "slot out of range"),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", help="the CMake build folder")
    parser.add_argument("--repetitions", type=int, default=10)
    args = parser.parse_args()
    bench = built.program(args.build, "bench", "delaygate_bench", needs=built.BENCHMARKS)
    env = dict(os.environ)
    env.pop("TZ", None)
    report = built.run_benchmark(bench, args.repetitions, env=env)
    clock = report["context"].get("clock", "CLOCK_REALTIME")
    medians = {}
    for result in report["benchmarks"]:
        # One repetition has no aggregates: its single time is the median.
        if result.get("aggregate_name", "median") == "median":
            medians[result["run_name"]] = result["cpu_time"]
    reference = medians[REFERENCE]
    print("%-44s %10s %8s" % ("median of %d" % args.repetitions, "ns", "ratio"))
    for name, label in LABELS:
        if "%s" in label:
            label = label % clock
        print("%-44s %10.2f %8.2f" % (label, medians[name], medians[name] / reference))
    # Each poll is judged against its floor, the least that its work can
    # cost on this machine; the raw-read ratios are for reference.
    print("poll of a running slot / raw clock read: %.2f"
          % (medians["BM_PollRunning"] / reference))
    print("poll of a running slot / its floor: %.2f (target <= 1.15)"
          % (medians["BM_PollRunning"] / medians["BM_RunningFloor"]))
    print("poll that arms / raw clock read: %.2f" % (medians["BM_PollArming"] / reference))
    print("poll that arms / its floor: %.2f (target <= 1.15)"
          % (medians["BM_PollArming"] / medians["BM_ArmingFloor"]))

if __name__ == "__main__":
    main()
