#!/usr/bin/env python3
"""Fails when a file under src/ reads JSON with JUCE's own parser.

JUCE's parser recurses once per nesting level and reads numbers without a range check, so one deep
or long text from outside ends the process. Every JSON text goes through util::parseJson instead.
"""
import pathlib
import re
import sys

root = pathlib.Path(__file__).resolve().parent.parent
banned = re.compile(r"\bJSON\s*::\s*(parse|fromString)\b")


def main():
    faults = []
    for path in sorted((root / "src").rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            if banned.search(line):
                faults.append(f"{path.relative_to(root)}:{number}: {line.strip()} (use util::parseJson)")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
