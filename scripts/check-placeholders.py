#!/usr/bin/env python3
"""Fails when a placeholder is left in the libraries, and names what it clashes with.

A placeholder is a weak definition in a pending.cpp object; a real definition is a strong
one anywhere. With both in the libraries, which one a program gets depends on the order in
which the linker meets the archive members, so a built service could silently lose to its
placeholder. A placeholder that shares its name with a built function of other parameter
types fails too: the two declarations link as different functions, so the callers of the
placeholder's declaration never reach the built one. Every service is built now, so a
placeholder standing alone fails as well: a program that reached it would do nothing.
Usage: check-placeholders.py LIBRARY.a|OBJECT.o... (or a build folder: the objects of its
libraries, as its floors.txt lists them)
"""
import pathlib
import subprocess
import sys

WEAK = {"W", "V"}
STRONG = {"T", "D", "B", "R", "G", "S"}
# What nm reads: objects and archives. A target's objects also list its precompiled header
# (clang's .pch, gcc's .gch), which nm refuses.
OBJECT_SUFFIXES = (".o", ".obj", ".a")


def archives(arguments):
    for argument in arguments:
        path = pathlib.Path(argument)
        if path.is_dir():
            for line in (path / "floors.txt").read_text().splitlines():
                fields = line.split()
                if len(fields) >= 2:
                    yield from (pathlib.Path(f) for f in fields[1].split(",")
                                if f.endswith(OBJECT_SUFFIXES))
        else:
            yield path


def definitions(files):
    """(symbol, kind, object) for every defined symbol of the archives and object files."""
    output = subprocess.run(["nm", "-A", "-C", "--defined-only"] + [str(f) for f in files],
                            check=True, capture_output=True, text=True).stdout
    for line in output.splitlines():
        # "dir/lib.a:object.o:0000000000000000 T Symbol(args)" or "dir/object.o:0000000000000000 T ..."
        where, _, rest = line.partition(" ")
        parts = rest.split(" ", 1)
        if len(parts) != 2:
            continue
        kind, symbol = parts
        names = where.split(":")
        library = pathlib.Path(names[0]).name
        yield symbol, kind, f"{library}({names[1]})" if len(names) >= 3 else library


def name_of(symbol):
    """The qualified name of a demangled function symbol, without its parameters."""
    return symbol.split("(", 1)[0] if not symbol.startswith("(") else ""


def main():
    placeholders = {}
    real = {}
    for symbol, kind, where in definitions(list(archives(sys.argv[1:]))):
        if kind in WEAK and "pending.cpp" in where:
            placeholders.setdefault(symbol, where)
        elif kind in STRONG:
            real.setdefault(symbol, where)
    clashes = sorted(set(placeholders) & set(real))
    for symbol in clashes:
        print(f"{symbol}: placeholder in {placeholders[symbol]} and real definition in {real[symbol]}")
    real_by_name = {}
    for symbol, where in real.items():
        real_by_name.setdefault(name_of(symbol), []).append((symbol, where))
    mismatches = []
    for symbol, where in sorted(placeholders.items()):
        for built, built_where in real_by_name.get(name_of(symbol), []):
            if name_of(symbol) and built != symbol:
                mismatches.append(symbol)
                print(f"{symbol}: placeholder in {where}, but {built} is built in {built_where}")
    # The sanitizers' type records of a placeholder's signature are weak in its object too.
    left = sorted(symbol for symbol in set(placeholders) - set(clashes) - set(mismatches)
                  if not symbol.startswith(("typeinfo", "vtable", "guard variable")))
    for symbol in left:
        print(f"{symbol}: placeholder in {placeholders[symbol]} is not built")
    if clashes:
        print(f"{len(clashes)} service(s) both placeholder and built: delete the placeholder")
    if mismatches:
        print(f"{len(mismatches)} placeholder(s) named like a built function of other parameter "
              "types: give both one declaration and delete the placeholder")
    if left:
        print(f"{len(left)} placeholder(s) left: build the service and delete the placeholder")
    return 1 if clashes or mismatches or left else 0


if __name__ == "__main__":
    sys.exit(main())
