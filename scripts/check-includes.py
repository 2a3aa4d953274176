#!/usr/bin/env python3
"""Fails when a source file includes a header across a floor it may not cross.

Reads the quoted #include lines of every .h and .cpp under the folders below and prints
"file:line: includes HEADER: REASON" for each forbidden one. Usage: check-includes.py [ROOT]
"""
import pathlib
import re
import sys

# (files it applies to, headers they may not include, why) -- each a regular expression on
# the path from the repository root. The first rule a pair breaks is the one reported.
RULES = [
    (r"^settings/", r"^(engine|regression|configurator|editor)/",
     "the settings model links no engine code"),
    (r"^configurator/", r"^(?!settings/|configurator/)",
     "the configurator stands on the settings model alone"),
    (r"^engine/shell/core/", r"^(?!engine/shell/core/)",
     "the bottom floor stands on nothing of the engine"),
    (r"^regression/sequence/", r"^(?!regression/sequence/)",
     "the sequence files stand alone"),
    (r"^engine/render/", r"^engine/platform/",
     "the renderer draws into memory; the platform layer shows it"),
    (r"^engine/net/", r"^engine/(render|ui)/",
     "the network layer knows nothing of drawing"),
    (r"^(engine|regression/(?!runner/))", r"^regression/runner/",
     "only the regression-test program includes its runner, which calls GameMain"),
    (r"^(engine/(?!shell/[^/]+$)|regression/(?!runner/)|settings/|configurator/|editor/)", r"^engine/shell/[^/]+\.h$",
     "only the top floor (engine/shell/*) includes the top floor's headers"),
]

SCANNED = ["engine", "regression", "settings", "configurator", "editor"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def violations(root):
    compiled = [(re.compile(files), re.compile(headers), why) for files, headers, why in RULES]
    for top in SCANNED:
        for path in sorted((root / top).rglob("*")):
            if path.suffix not in (".h", ".cpp") or not path.is_file():
                continue
            relative = path.relative_to(root).as_posix()
            lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
            for number, line in enumerate(lines, start=1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                header = match.group(1)
                for files, headers, why in compiled:
                    if files.search(relative) and headers.search(header):
                        yield f"{relative}:{number}: includes {header}: {why}"
                        break


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    found = list(violations(root.resolve()))
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} forbidden include(s)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
