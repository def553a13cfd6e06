"""Every version the docs and the man pages show as the console's own
(`delaygate X.Y.Z`) is the version being built, so that no sample of
`delaygate --version` goes stale.

Usage: doc_versions_test.py SOURCE-DIR VERSION
"""
import pathlib
import re
import sys


def main():
    source, version = pathlib.Path(sys.argv[1]), sys.argv[2]
    files = [source / "README.md", source / "packaging/debian/delaygate.1"]
    files += sorted((source / "docs").glob("*.md"))
    files += sorted((source / "packaging/man3").glob("*.3"))
    found, stale = 0, []
    for path in files:
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            for shown in re.findall(r"\bdelaygate (\d+\.\d+\.\d+)\b", line):
                found += 1
                if shown != version:
                    stale.append("%s:%d shows %s" % (path.relative_to(source), number, shown))
    for entry in stale:
        print("stale: %s, the build is %s" % (entry, version))
    print("%d version samples checked against %s" % (found, version))
    return 1 if stale or found == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
