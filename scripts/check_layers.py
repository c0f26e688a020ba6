#!/usr/bin/env python3
"""Fails when a file under src/ includes a header from a higher layer than its own, or when a
file of one of the main window's areas includes another area's header or the frame's.

The layer order is read from scripts/layers.txt, the areas (folders of src/main/) from
scripts/areas.txt. Every include is resolved as the compiler would (a quoted one against the
file's own folder first, then the include folder src/; an angled one against src/ only) and
normalised, so "../stems/StemsArea.h", <main/stems/StemsArea.h> and "main/./stems/StemsArea.h"
all name src/main/stems/StemsArea.h. What resolves outside src/ (the framework, the system) is not
checked. An area may not reach another area's file or the frame's header by any chain of
includes, whatever files the chain passes through.
"""
import os
import pathlib
import re
import sys

# A test points the check at a small tree of its own: check_layers.py [root]
root = pathlib.Path(sys.argv[1]).resolve() if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent
src = root / "src"

SOURCE_SUFFIXES = {".h", ".hh", ".hpp", ".hxx", ".h++", ".inl", ".ipp", ".tpp", ".inc",
                   ".c", ".cc", ".cpp", ".cxx", ".c++", ".m", ".mm"}
INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')
FRAME_HEADER = "main/MainComponent.h"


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


def inside_src(path):
    """The path relative to src/ with forward slashes, or None when it lies outside src/."""
    try:
        return pathlib.PurePosixPath(pathlib.Path(path).relative_to(src)).as_posix()
    except ValueError:
        return None


def resolve(path, quoted, name):
    """The src-relative name the include reaches, None when it reaches nothing under src/, and
    whether it reached a file at all."""
    bases = ([path.parent] if quoted else []) + [src]
    for base in bases:
        candidate = pathlib.Path(os.path.normpath(base / name))
        if candidate.is_file():
            return inside_src(candidate), True
    return None, False


def area_of(relative, areas):
    parts = relative.split("/")
    if len(parts) >= 3 and parts[0] == "main" and parts[1] in areas:
        return parts[1]
    return None


def first_route(start, includes, bad):
    """The shortest chain of includes from start to a file that bad() names, or None."""
    seen = {start}
    queue = [[start]]
    while queue:
        route = queue.pop(0)
        for target, _ in includes.get(route[-1], []):
            if target in seen:
                continue
            seen.add(target)
            if bad(target):
                return route + [target]
            queue.append(route + [target])
    return None


def main():
    rank, shared = read_layers()
    areas = read_areas()
    for area in sorted(areas):
        if not (src / "main" / area).is_dir():
            print(f"scripts/areas.txt: no folder src/main/{area}")
            return 1
    faults = []
    includes = {}  # src-relative file -> [(src-relative target, line number)]
    for path in sorted(src.rglob("*")):
        if path.suffix.lower() not in SOURCE_SUFFIXES or not path.is_file():
            continue
        relative = inside_src(path)
        own = relative.split("/")[0]
        if own not in rank:
            faults.append(f"{path.relative_to(root)}: folder '{own}' is not in scripts/layers.txt")
            continue
        targets = includes.setdefault(relative, [])
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            quoted = m.group(1) is not None
            name = m.group(1) if quoted else m.group(2)
            target, found = resolve(path, quoted, name)
            if not found:
                if quoted and "/" not in name:
                    # A bare quoted name is a header beside the file.
                    faults.append(f"{path.relative_to(root)}:{number}: includes \"{name}\", which is not beside it")
                continue
            if target is None:
                continue
            targets.append((target, number))
            top = target.split("/")[0]
            if top in rank and target not in shared and rank[top] > rank[own]:
                faults.append(f"{path.relative_to(root)}:{number}: includes \"{name}\" ({target}) from the higher layer '{top}'")

    # An area may not reach another area or the frame by any chain of includes: through a shared
    # header, a main/common/ or app/ header, or a .cpp file included as a file.
    for relative, targets in includes.items():
        own_area = area_of(relative, areas)
        if own_area is None:
            continue

        def crossing(target):
            other = area_of(target, areas)
            return (other is not None and other != own_area) or target == FRAME_HEADER

        for target, number in targets:
            route = [target] if crossing(target) else first_route(target, includes, crossing)
            if route is None:
                continue
            where = f"src/{relative}:{number}"
            reached = route[-1]
            through = "" if len(route) == 1 else " through " + " -> ".join(f'"{r}"' for r in route[:-1])
            if reached == FRAME_HEADER:
                faults.append(f"{where}: reaches the frame's header \"{reached}\"{through}; areas meet through main/AreaContext.h")
            else:
                faults.append(f"{where}: reaches \"{reached}\" of the area '{area_of(reached, areas)}'{through}")

    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) break the layer order in scripts/layers.txt", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
