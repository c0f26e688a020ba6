#!/usr/bin/env python3
"""Fails when a file under src/ includes a header from a higher layer than its own, or when a
file of one of the main window's areas includes another area's header or the frame's.

The layer order is read from scripts/layers.txt, the areas (folders of src/main/) from
scripts/areas.txt. Includes are project-rooted ("engine/AudioEngine.h"); framework and system
headers are not checked.
"""
import pathlib
import re
import sys

# A test points the check at a small tree of its own: check_layers.py [root]
root = pathlib.Path(sys.argv[1]).resolve() if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent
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


def read_areas():
    lines = (root / "scripts" / "areas.txt").read_text().splitlines()
    return {l.strip() for l in lines if l.strip() and not l.lstrip().startswith("#")}


def area_fault(path, target, areas):
    """Why an include of an area's file crosses into another area or the frame; None when it does not."""
    parts = path.relative_to(src).parts
    if len(parts) < 3 or parts[0] != "main" or parts[1] not in areas:
        return None
    own = parts[1]
    if target == "main/MainComponent.h":
        return f"includes the frame's header \"{target}\"; areas meet through main/AreaContext.h"
    pieces = target.split("/")
    if len(pieces) >= 3 and pieces[0] == "main" and pieces[1] in areas and pieces[1] != own:
        return f"includes \"{target}\" of the area '{pieces[1]}'"
    return None


def main():
    rank, shared = read_layers()
    areas = read_areas()
    for area in sorted(areas):
        if not (src / "main" / area).is_dir():
            print(f"scripts/areas.txt: no folder src/main/{area}")
            return 1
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
            crossing = area_fault(path, target, areas)
            if crossing:
                faults.append(f"{path.relative_to(root)}:{number}: {crossing}")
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
