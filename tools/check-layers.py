#!/usr/bin/env python3
"""Checks the house drawn from the includes: each quoted include of the
product folders is found in the folder that holds the header, and no folder
includes one of a higher layer (format <- scene <- app <- programs), nor do
two folders include each other. Prints every arrow that breaks this and
exits 1; run as a test (tests/CMakeLists.txt)."""
import os
import re
import sys

# Lowest first; the programs beside the viewer share the top layer.
LAYERS = {"format": 0, "scene": 1, "app": 2, "cli": 3, "convert": 3, "render": 3, "share": 3}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def folder_of(root, path):
    return os.path.relpath(path, root).split(os.sep)[0]


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    root = os.path.abspath(root)
    headers = {}  # file name -> folders holding one of that name
    sources = []
    for top in LAYERS:
        for dirpath, _, files in os.walk(os.path.join(root, top)):
            for name in files:
                path = os.path.join(dirpath, name)
                if name.endswith((".h", ".hpp")):
                    headers.setdefault(name, set()).add(top)
                if name.endswith((".h", ".hpp", ".cpp")):
                    sources.append(path)
    faults = []
    arrows = set()
    for path in sources:
        here = folder_of(root, path)
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for included in INCLUDE.findall(text):
            name = os.path.basename(included)
            holders = headers.get(name, set())
            if here in holders or not holders:
                continue  # its own folder, or a library's header
            if len(holders) > 1:
                faults.append(f"{os.path.relpath(path, root)}: \"{included}\" is in several folders: {sorted(holders)}")
                continue
            there = next(iter(holders))
            arrows.add((here, there))
            if LAYERS[there] > LAYERS[here]:
                faults.append(f"{os.path.relpath(path, root)}: {here}/ includes {there}/{name}, a higher layer")
    for here, there in sorted(arrows):
        if (there, here) in arrows and here < there:
            faults.append(f"{here}/ and {there}/ include each other")
    for fault in faults:
        print(fault)
    if not faults:
        print(f"{len(arrows)} arrows between folders, none up a layer, no cycle: "
              + ", ".join(f"{a}->{b}" for a, b in sorted(arrows)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
