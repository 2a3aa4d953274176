#!/usr/bin/env python3
"""Fails when a symbol is both a placeholder and a real definition.

A placeholder is a weak definition in a pending.cpp object; a real definition is a strong
one anywhere. With both in the libraries, which one a program gets depends on the order in
which the linker meets the archive members, so a built service could silently lose to its
placeholder. A placeholder that shares its name with a built function of other parameter
types fails too: the two declarations link as different functions, so the callers of the
placeholder's declaration never reach the built one.
Usage: check-placeholders.py LIBRARY.a... (or a build folder to search)
"""
import pathlib
import subprocess
import sys

WEAK = {"W", "V"}
STRONG = {"T", "D", "B", "R", "G", "S"}


def archives(arguments):
    for argument in arguments:
        path = pathlib.Path(argument)
        if path.is_dir():
            yield from sorted(p for p in path.rglob("*.a") if p.name.startswith("libvelkor"))
        else:
            yield path


def definitions(archive):
    """(symbol, kind, object) for every defined symbol of the archive."""
    output = subprocess.run(["nm", "-A", "-C", "--defined-only", str(archive)], check=True,
                            capture_output=True, text=True).stdout
    for line in output.splitlines():
        # "lib.a:object.o:0000000000000000 T Symbol(args)"
        where, _, rest = line.partition(" ")
        parts = rest.split(" ", 1)
        if len(parts) != 2:
            continue
        kind, symbol = parts
        obj = where.rsplit(":", 2)[-2] if where.count(":") >= 2 else where
        yield symbol, kind, f"{archive.name}({obj})"


def name_of(symbol):
    """The qualified name of a demangled function symbol, without its parameters."""
    return symbol.split("(", 1)[0] if not symbol.startswith("(") else ""


def main():
    placeholders = {}
    real = {}
    for archive in archives(sys.argv[1:]):
        for symbol, kind, where in definitions(archive):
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
    if clashes:
        print(f"{len(clashes)} service(s) both placeholder and built: delete the placeholder")
    if mismatches:
        print(f"{len(mismatches)} placeholder(s) named like a built function of other parameter "
              "types: give both one declaration and delete the placeholder")
    return 1 if clashes or mismatches else 0


if __name__ == "__main__":
    sys.exit(main())
