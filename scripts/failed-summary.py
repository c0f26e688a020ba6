#!/usr/bin/env python3
"""Prints, at the end of a run, which tests failed and the lines that say why.

A long run's own output scrolls the failures far above its last lines; this repeats them last."""
import re
import sys
from pathlib import Path

WHY = re.compile(r"Failure|Expected|Which is|Value of|Actual|error|Error|timed out|Timeout|"
                 r"Aborted|Segmentation|Exception|SKIPPED|FAILED|Assert|assert|actual|expected")


def failures(log_text):
    for block in log_text.split("\n----------------------------------------------------------\n\n"):
        name = re.search(r'^\d+/\d+ Testing: (.+)$', block, re.M)
        if not name or "Test Passed." in block:
            continue
        output = block.split("<end of output>")[0].splitlines()
        why = [line for line in output if WHY.search(line)]
        tail = [l for l in output[-6:] if l not in why]
        yield name.group(1), why[:14] + (["..."] if len(why) > 14 else []), tail


def main():
    label, log = sys.argv[1], Path(sys.argv[2])
    if not log.exists():
        return
    found = list(failures(log.read_text(errors="replace")))
    if not found:
        return
    print(f"\n== {label}: {len(found)} failed ==")
    for name, why, tail in found:
        print(f"-- {name}")
        for line in why + tail:
            print(f"   {line[:300]}")


if __name__ == "__main__":
    main()
