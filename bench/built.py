"""Shared by the bench scripts: finding the programs of a build and running
Google Benchmark programs."""
import json
import os
import subprocess
import sys

BENCHMARKS = ("the benchmarks: they need Google Benchmark (Debian: libbenchmark-dev) "
              "and DELAYGATE_BUILD_BENCHMARKS=ON")
CONSOLE = "the console (DELAYGATE_BUILD_CONSOLE=ON)"


def program(build, *parts, needs):
    """The path of a built program, or an exit naming what to build."""
    path = os.path.join(build, *parts)
    if not os.access(path, os.X_OK):
        sys.exit("no program at %s: build %s" % (path, needs))
    return path


def run_benchmark(program, repetitions, env=None):
    """A Google Benchmark program's JSON report, its repetitions interleaved in
    random order so that a slow spell of a shared machine does not fall on
    one benchmark alone; only the aggregates of each."""
    out = subprocess.run(
        [program, "--benchmark_format=json", "--benchmark_repetitions=%d" % repetitions,
         "--benchmark_report_aggregates_only=true",
         "--benchmark_enable_random_interleaving=true"],
        env=env, check=True, capture_output=True, text=True).stdout
    return json.loads(out)
