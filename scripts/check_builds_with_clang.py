#!/usr/bin/env python3
"""Compiles the named sources (syntax and meaning only) with clang as the build compiles them with
its own compiler, so a form only GCC takes fails the test run, not a later sanitizer or fuzz build.

Usage: check_builds_with_clang.py BUILD_DIR SOURCE...
Exits 77 (skipped) when clang++ is not installed.
"""
import json
import os
import shlex
import shutil
import subprocess
import sys

# Flags of the GCC build that clang has no use for.
GCC_ONLY = ("-Wno-dangling-pointer",)


def clang_command(entry, clang):
    args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    # A compiler launcher (ccache) may stand first.
    while args and os.path.basename(args[0]) in ("ccache", "sccache"):
        args = args[1:]
    out, skip = [clang, "-fsyntax-only", "-Werror", "-Wno-unknown-warning-option"], False
    for arg in args[1:]:
        if skip:
            skip = False
            continue
        if arg == "-o":
            skip = True
            continue
        if arg in GCC_ONLY or arg == "-c" or arg.startswith("-o"):
            continue
        out.append(arg)
    return out


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    clang = shutil.which("clang++")
    if clang is None:
        print("clang++ is not installed: nothing to check")
        return 77
    build, sources = sys.argv[1], sys.argv[2:]
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    failed = 0
    for source in sources:
        matches = [e for e in entries if os.path.realpath(e["file"]) == os.path.realpath(source)]
        if not matches:
            print(f"{source}: not in the build's compile commands", file=sys.stderr)
            failed += 1
            continue
        entry = matches[0]
        result = subprocess.run(clang_command(entry, clang), cwd=entry["directory"],
                                capture_output=True, text=True, check=False)
        if result.returncode != 0:
            print(f"{source}: clang++ fails on it:\n{result.stdout}{result.stderr}", file=sys.stderr)
            failed += 1
        else:
            print(f"{source}: clang++ takes it")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
