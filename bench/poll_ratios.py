"""Runs the poll benchmarks and prints each one's cost as a ratio of one raw
clock_gettime(CLOCK_REALTIME) read, measured in the same run (TZ unset).

Usage: poll_ratios.py BUILD-DIR [--repetitions N]
"""
import argparse
import json
import os
import subprocess

REFERENCE = "BM_RawClockGettime"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", help="the CMake build folder")
    parser.add_argument("--repetitions", type=int, default=5)
    args = parser.parse_args()
    env = dict(os.environ)
    env.pop("TZ", None)
    out = subprocess.run(
        [os.path.join(args.build, "bench", "delaygate_bench"), "--benchmark_format=json",
         "--benchmark_repetitions=%d" % args.repetitions,
         "--benchmark_report_aggregates_only=true"],
        env=env, check=True, capture_output=True, text=True).stdout
    medians = {}
    for bench in json.loads(out)["benchmarks"]:
        if bench.get("aggregate_name") == "median":
            medians[bench["run_name"]] = bench["cpu_time"]
    reference = medians[REFERENCE]
    print("%-28s %10s %8s" % ("benchmark (median)", "ns", "ratio"))
    for name, ns in medians.items():
        print("%-28s %10.2f %8.2f" % (name, ns, ns / reference))
    print("poll of a running slot / raw clock read: %.2f (target <= 1.0)"
          % (medians["BM_PollRunning"] / reference))


if __name__ == "__main__":
    main()
