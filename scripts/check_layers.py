#!/usr/bin/env python3
"""Fails when a file under src/ includes a header from a higher layer than its own.

The layer order is read from scripts/layers.txt. Includes are project-rooted
("engine/AudioEngine.h"); framework and system headers are not checked.
"""
import pathlib
import re
import sys

root = pathlib.Path(__file__).resolve().parent.parent
src = root / "src"


def read_layers():
    rank = {}
    shared = set()
    lines = (root / "scripts" / "layers.txt").read_text().splitlines()
    entries = [l.split() for l in lines if l.strip() and not l.lstrip().startswith("#")]
    folders = [e for e in entries if e[0] != "shared:"]
    for e in entries:
        if e[0] == "shared:":
            shared.update(e[1:])
    for depth, names in enumerate(folders):
        for name in names:
            rank[name] = len(folders) - depth  # higher number = higher layer
    return rank, shared


def main():
    rank, shared = read_layers()
    include = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
    faults = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        own = path.relative_to(src).parts[0]
        if own not in rank:
            faults.append(f"{path.relative_to(root)}: folder '{own}' is not in scripts/layers.txt")
            continue
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            m = include.match(line)
            if not m:
                continue
            target = m.group(1)
            if "/" not in target:
                # A bare name is a header beside the file; it shares the file's layer.
                if not (path.parent / target).exists():
                    faults.append(f"{path.relative_to(root)}:{number}: includes \"{target}\", which is not beside it")
                continue
            top = target.split("/")[0]
            if top not in rank or target in shared:
                continue
            if rank[top] > rank[own]:
                faults.append(f"{path.relative_to(root)}:{number}: includes \"{target}\" from the higher layer '{top}'")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) break the layer order in scripts/layers.txt", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
