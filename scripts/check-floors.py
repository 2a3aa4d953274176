#!/usr/bin/env python3
"""Fails when a library of the tree calls or reads what only a library above it defines.

Every folder is one library that names the libraries it stands on (LINKS in its
CMakeLists.txt). The build writes them to <build>/floors.txt, one library a line: its name,
its object files (or archives) separated by commas, and what it links. A library may use a symbol only when it defines the symbol
itself or stands on (directly or through others) the library that defines it; a use of a
library above is an upward dependency, which makes the static libraries a cycle even when no
CMake line says so. The links themselves must not form a cycle either.

Prints "LIBRARY(object) uses SYMBOL of OWNER, which it does not stand on" for each such use
and "cycle: A -> B -> A" for a cycle. Usage: check-floors.py BUILD_DIR
"""
import pathlib
import subprocess
import sys

DEFINED = set("TDBRGSVWCu")
# What nm reads: objects and archives. A target's objects also list its precompiled header
# (clang's .pch, gcc's .gch), which nm refuses.
OBJECT_SUFFIXES = (".o", ".obj", ".a")


def read_floors(build):
    """{library: ([object or archive paths], [linked libraries])} from floors.txt."""
    floors = {}
    for line in (build / "floors.txt").read_text().splitlines():
        fields = line.split()
        if len(fields) >= 2:
            files = [f for f in fields[1].split(",") if f.endswith(OBJECT_SUFFIXES)]
            floors[fields[0]] = ([pathlib.Path(f) for f in files], fields[2:])
    for name, (files, links) in floors.items():
        floors[name] = (files, [link for link in links if link in floors])
    return floors


def cycles(floors):
    """Each cycle of the link graph once, as a list of names that starts and ends alike."""
    found, state, stack = [], {}, []

    def visit(name):
        state[name] = "open"
        stack.append(name)
        for link in floors[name][1]:
            if state.get(link) == "open":
                found.append(stack[stack.index(link):] + [link])
            elif link not in state:
                visit(link)
        stack.pop()
        state[name] = "done"

    for name in sorted(floors):
        if name not in state:
            visit(name)
    return found


def standing(floors):
    """{library: every library it stands on, itself included}."""
    below = {}

    def collect(name, seen):
        if name in seen:
            return
        seen.add(name)
        for link in floors[name][1]:
            collect(link, seen)

    for name in floors:
        seen = set()
        collect(name, seen)
        below[name] = seen
    return below


def symbols(files):
    """(defined symbols, [(object, undefined symbol)]) of object files and archives."""
    output = subprocess.run(["nm", "-A"] + [str(f) for f in files], check=True,
                            capture_output=True, text=True).stdout
    defined, undefined = set(), []
    for line in output.splitlines():
        # "lib.a:object.o:0000000000000000 T symbol", "dir/object.o:         U symbol"
        parts = line.split()
        if len(parts) != 3:
            continue
        where, kind, symbol = parts
        names = where.rstrip(":").split(":")
        obj = pathlib.Path(names[1] if len(names) >= 2 else names[0]).name
        if kind == "U":
            undefined.append((obj, symbol))
        elif kind in DEFINED:
            defined.add(symbol)
    return defined, undefined


def demangled(names):
    if not names:
        return []
    output = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True,
                            text=True, check=True).stdout
    return output.splitlines()


def upward_uses(floors):
    """(library, object, owner, [symbols]) for each object that uses a library above it."""
    defined = {}
    undefined = {}
    for name, (files, _) in floors.items():
        defined[name], undefined[name] = symbols(files)
    owners = {}
    for name, names in defined.items():
        for symbol in names:
            owners.setdefault(symbol, set()).add(name)
    below = standing(floors)
    uses = {}
    for name in sorted(floors):
        for obj, symbol in undefined[name]:
            owner = owners.get(symbol)
            if owner and not owner & below[name]:
                uses.setdefault((name, obj, ", ".join(sorted(owner))), set()).add(symbol)
    return [(name, obj, owner, sorted(names)) for (name, obj, owner), names in uses.items()]


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    floors = read_floors(pathlib.Path(sys.argv[1]))
    missing = [str(f) for files, _ in floors.values() for f in files if not f.is_file()]
    if missing:
        print("not built yet: " + ", ".join(missing))
        return 1
    problems = ["cycle: " + " -> ".join(cycle) for cycle in cycles(floors)]
    shown = 3
    for name, obj, owner, names in upward_uses(floors):
        listed = ", ".join(demangled(names[:shown]))
        more = f" and {len(names) - shown} more" if len(names) > shown else ""
        problems.append(f"{name}({obj}) uses {listed}{more} of {owner}, which it does not stand on")
    for line in problems:
        print(line)
    if problems:
        print(f"{len(problems)} dependency(ies) against the floors")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
