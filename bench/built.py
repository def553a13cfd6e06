"""Shared by the bench scripts: finding the programs of a build."""
import os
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
