"""Runs examples/sleeping_loop.c for 10 s sleeping between passes and 10 s
busy-polling, 100 periodic slots (DelaygateEvery) with periods of 5 to 300
hundredths, then 10 s sleeping over 1,000 periodic timers of the loop's
own (DelaygateTimersNextDueAt), and reports for each the processor time as
a share of wall time, how far each slot's count of ends is from the elapsed time divided by
its period, and how late the ends were seen. Targets for the sleeping loop
(reported, not asserted): CPU at most 1% of wall time, every count within 1
of its expected value, 99% of ends within one hundredth, none later than
three. The same targets hold for the loop over its own timers.

Usage: sleeping_loop.py BUILD-DIR [--seconds S]
"""
import argparse
import re
import subprocess

import built


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", help="the CMake build folder")
    parser.add_argument("--seconds", type=float, default=10.0)
    args = parser.parse_args()
    loop = built.program(args.build, "bench", "delaygate_sleeping_loop", needs=built.BENCHMARKS)
    for mode in ("sleep", "busy", "own"):
        line = subprocess.run([loop, str(args.seconds), mode], check=True,
                              capture_output=True, text=True).stdout.strip()
        print(line)
        if mode != "busy":
            within = float(re.search(r"within one hundredth ([\d.]+)%", line).group(1))
            cpu = float(re.search(r"cpu ([\d.]+)%", line).group(1))
            latest = int(re.search(r"latest (\d+)", line).group(1))
            off = int(re.search(r"counts off by at most (\d+)", line).group(1))
            print("sleeping loop over %s: cpu %.2f%% of wall (target <= 1%%), counts off by at most %d "
                  "(target <= 1), %.2f%% of ends within one hundredth (target >= 99%%), latest %d "
                  "hundredths (target <= 3)"
                  % ("own timers" if mode == "own" else "slots", cpu, off, within, latest))


if __name__ == "__main__":
    main()
