#!/usr/bin/env python3
"""Fails when a source file includes a header across a floor it may not cross.

Reads the quoted #include lines of every .h and .cpp under the folders below and prints
"file:line: includes HEADER: REASON" for each forbidden one. Usage: check-includes.py [ROOT]
"""
import pathlib
import re
import sys

# The engine's floors, bottom to top: each floor's files may include the headers of its own
# floor and of the floors it names, no others. A floor stands only on floors below it, so
# no library reaches one above it (a lower floor calls a higher one's routine through the
# table the owner fills, engine/shell/core/floor_services.h). The top floor
# (engine/shell/*) and the regression runner stand on everything. Every floor, and every
# library beside the floors, stands on the base (BASE), which stands on nothing.
BASE = "base"
FLOORS = [
    (BASE, r"^base/", []),
    ("core", r"^engine/shell/core/", []),
    ("data", r"^engine/shell/data/", ["core"]),
    ("platform", r"^engine/platform/", ["core", "data"]),
    ("regression", r"^regression/(?!runner/|sequence/)", ["core", "data", "platform", "sequence"]),
    ("world", r"^engine/world/", ["core", "data", "platform", "regression"]),
    ("actors", r"^engine/actors/", ["core", "data", "platform", "regression", "world"]),
    # The 2D drawing: sprite sets, fonts, blitters, the screen output and its presentation.
    ("2d", r"^engine/ui/(draw|output)/", ["core", "data", "platform"]),
    # The renderer draws into memory; the platform layer shows it.
    ("render", r"^engine/render/", ["core", "data", "regression", "world", "2d"]),
    ("ui", r"^engine/ui/(?!draw/|output/|menus/)",
     ["core", "data", "platform", "regression", "world", "actors", "2d", "render"]),
    # The network layer knows nothing of the game it carries.
    ("net", r"^engine/net/", ["core"]),
    # The front end's screens: the lobby among them speaks through the network layer.
    ("menus", r"^engine/ui/menus/",
     ["core", "data", "platform", "regression", "world", "actors", "2d", "render", "ui", "net"]),
    # The editor's widget kit draws with SDL alone; of the engine it needs the program's folder.
    ("kit", r"^editor/kit/", ["core"]),
]
# Headers outside the floors that the rules below name.
OTHER_HEADERS = [("sequence", r"^regression/sequence/"), ("runner", r"^regression/runner/"),
                 ("top", r"^engine/shell/[^/]+\.h$")]


def floor_rules():
    """(files, headers they may not include, why) for each floor."""
    names = [name for name, _, _ in FLOORS] + [name for name, _ in OTHER_HEADERS]
    where = dict((name, pattern) for name, pattern, _ in FLOORS)
    where.update(OTHER_HEADERS)
    rules = []
    for name, files, stands_on in FLOORS:
        others = [where[n] for n in names if n not in (name, BASE) and n not in stands_on]
        below = ", ".join(stands_on) if stands_on else "nothing of the engine"
        rules.append((files, "|".join(f"(?:{p})" for p in others),
                      f"the {name} floor stands on {below}"))
    return rules


# (files it applies to, headers they may not include, why) -- each a regular expression on
# the path from the repository root. The first rule a pair breaks is the one reported.
RULES = [
    (r"^base/", r"^(?!base/)", "the base stands on nothing"),
    (r"^settings/", r"^(engine|regression|configurator|editor)/",
     "the settings model links no engine code"),
    (r"^configurator/", r"^(?!settings/|configurator/)",
     "the configurator stands on the settings model alone"),
    (r"^regression/sequence/", r"^(?!regression/sequence/|base/)",
     "the sequence files stand alone, on the base"),
    (r"^(engine|regression/(?!runner/))", r"^regression/runner/",
     "only the regression-test program includes its runner, which calls GameMain"),
    (r"^(engine/(?!shell/[^/]+$)|regression/(?!runner/)|settings/|configurator/|editor/kit/)",
     r"^engine/shell/[^/]+\.h$",
     "only the top floor (engine/shell/*) and the programs above it include the top floor's headers"),
] + floor_rules()

SCANNED = ["base", "engine", "regression", "settings", "configurator", "editor"]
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
