"""Console throughput: 1,000,000 pairs piped through the delaygate console
and through a plain, fully buffered C stdio loop doing the same poll per
pair, several rounds, in one run. Prints each round and the median ratio.

Usage: throughput.py BUILD-DIR [--pairs N] [--rounds R]
"""
import argparse
import os
import random
import statistics
import subprocess
import tempfile

import built
import time


def make_input(path, pairs, misuse_share):
    """Slots with short and long delays, and some cancels; misuse_share of
    the pairs name a slot out of range, which the console tells on standard
    error (and the stdio loop it is compared with does not)."""
    rng = random.Random(20261213)
    with open(path, "w") as f:
        for _ in range(pairs):
            pos = rng.randrange(0, 100)
            if rng.random() < misuse_share:
                pos = rng.choice((-1, 100, 150, 1000))
            hsec = rng.choice((0, rng.randrange(1, 100), rng.randrange(100, 500000)))
            f.write("%d %d\n" % (pos, hsec))


def piped_run(program, input_path):
    """Seconds for `cat input | program | cat >/dev/null`, and its output lines."""
    start = time.perf_counter()
    feeder = subprocess.Popen(["cat", input_path], stdout=subprocess.PIPE)
    prog = subprocess.Popen([program], stdin=feeder.stdout, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL)
    feeder.stdout.close()
    counter = subprocess.Popen(["wc", "-l"], stdin=prog.stdout, stdout=subprocess.PIPE)
    prog.stdout.close()
    lines = int(counter.communicate()[0])
    prog.wait()
    feeder.wait()
    elapsed = time.perf_counter() - start
    if prog.returncode != 0:
        raise SystemExit("%s exited with %d" % (program, prog.returncode))
    return elapsed, lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", help="the CMake build folder")
    parser.add_argument("--pairs", type=int, default=1000000)
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    console = built.program(args.build, "console", "delaygate", needs=built.CONSOLE)
    baseline = built.program(args.build, "bench", "delaygate_stdio_loop", needs=built.BENCHMARKS)

    with tempfile.TemporaryDirectory() as tmp:
        for name, share in (("valid pairs", 0.0), ("a fifth of the slots out of range", 0.2)):
            input_path = os.path.join(tmp, "pairs.txt")
            make_input(input_path, args.pairs, share)
            ratios = []
            for round_no in range(args.rounds):
                # Alternate the order so that neither always runs on a warm cache.
                order = [console, baseline] if round_no % 2 == 0 else [baseline, console]
                times = {}
                for program in order:
                    times[program], lines = piped_run(program, input_path)
                    if lines != args.pairs + 1:
                        raise SystemExit("%s wrote %d lines for %d pairs"
                                         % (program, lines, args.pairs))
                ratio = times[console] / times[baseline]
                ratios.append(ratio)
                print("%s, round %d: console %.3f s, stdio loop %.3f s, ratio %.3f"
                      % (name, round_no + 1, times[console], times[baseline], ratio))
            print("%s: median time ratio console / stdio loop over %d pairs: %.3f (target <= 1.0)"
                  % (name, args.pairs, statistics.median(ratios)))


if __name__ == "__main__":
    main()
