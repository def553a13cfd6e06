"""The slot table's own cost per poll (a clock that costs nothing), in one
thread alone and in two threads polling neighbouring slots at once, and the
ratio between them. Target for polls of running slots: two threads at most
1.25 times one (reported, not asserted).

Usage: table_threads.py BUILD-DIR [--repetitions N]
"""
import argparse

import built

ROWS = [("BM_TablePollRunning", "poll of a running slot"),
        ("BM_TableArmAndCancel", "arm and cancel (stores every pass)")]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", help="the CMake build folder")
    parser.add_argument("--repetitions", type=int, default=10)
    args = parser.parse_args()
    bench = built.program(args.build, "bench", "delaygate_table_bench", needs=built.BENCHMARKS)
    per_poll = {}
    for result in built.run_benchmark(bench, args.repetitions)["benchmarks"]:
        if result.get("aggregate_name", "median") != "median":
            continue
        # With several threads the time is wall time over all threads'
        # polls; each thread's own poll took `threads` times that.
        threads = result["threads"]
        name = result["run_name"].split("/")[0]
        per_poll[(name, threads)] = result["real_time"] * threads
    print("%-40s %12s %12s %8s" % ("median of %d, ns per poll" % args.repetitions,
                                   "one thread", "two threads", "ratio"))
    for name, label in ROWS:
        one, two = per_poll[(name, 1)], per_poll[(name, 2)]
        print("%-40s %12.2f %12.2f %8.2f" % (label, one, two, two / one))
    ratio = per_poll[("BM_TablePollRunning", 2)] / per_poll[("BM_TablePollRunning", 1)]
    print("poll of a running slot, two threads on neighbouring slots / one thread: %.2f "
          "(target <= 1.25)" % ratio)


if __name__ == "__main__":
    main()
