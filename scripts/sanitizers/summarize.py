#!/usr/bin/env python3
"""Lists the sanitizer reports in a ctest log (or a fuzzer log) once each: the kind, the test or target
that made it, the first frame, the first frame in the project's own code, and whether the fault sits
inside JUCE. Usage: summarize.py LOG..."""
import os
import re
import sys

STATUS = re.compile(r"^\s*\d+/\d+ Test\s+#\d+: (\S+)")
ASAN = re.compile(r"ERROR: AddressSanitizer: (attempting [\w-]+|[\w-]+)")
FUZZER = re.compile(r"ERROR: libFuzzer: ([\w-]+)")
TSAN = re.compile(r"WARNING: ThreadSanitizer: (.+?)(?: \(pid=\d+\))?$")
# A deadly signal (a stack overflow, a fault) ends the process with an error of its own.
TSAN_ERROR = re.compile(r"ERROR: ThreadSanitizer: ([\w-]+)")
LSAN = re.compile(r"(Direct|Indirect) leak of \d+ byte")
UBSAN = re.compile(r"^(\S+:\d+:\d+): runtime error: (.*)$")
FRAME = re.compile(r"^\s*#\d+ 0x[0-9a-f]+ in (.+?) (/\S+?)(?::\d+(?::\d+)?)?$")
FRAME_AT = re.compile(r"^\s*#\d+ 0x[0-9a-f]+ in (.+?) (/\S+:\d+)")
TSAN_FRAME = re.compile(r"^\s*#\d+ (.+?) (/\S+?:\d+)(?::\d+)?(?: \(.*\))?$")
OWN = ("/src/", "/tests/", "/fuzz/", "/bench/")
JUCE = "/juce/modules/"


def where(frame_line):
    match = FRAME_AT.match(frame_line) or FRAME.match(frame_line) or TSAN_FRAME.match(frame_line)
    return (match.group(1), match.group(2)) if match else None


class Report:
    def __init__(self, kind, source, detail=""):
        self.kind = kind
        self.source = source
        self.detail = detail
        self.frames = []

    def key(self):
        own = self.own_frame()
        # A time-out's stack is wherever the loop happened to be; the caller in our code names it.
        top = "" if self.kind.endswith("timeout") else (self.frames[0][1] if self.frames else self.detail)
        return (self.kind, top, own[1] if own else "")

    def own_frame(self):
        for function, location in self.frames:
            if any(part in location for part in OWN) and JUCE not in location:
                return function, location
        return None

    def inside_juce(self):
        return bool(self.frames) and JUCE in self.frames[0][1]


def parse(lines, source="?"):
    reports = []
    current = None
    for line in lines:
        status = STATUS.match(line)
        if status:
            source = status.group(1)
            current = None
            continue
        ubsan = UBSAN.match(line.strip())
        asan = ASAN.search(line)
        lsan = LSAN.search(line)
        fuzzer = FUZZER.search(line)
        tsan = TSAN.search(line)
        tsan_error = TSAN_ERROR.search(line)
        if tsan:
            current = Report("tsan: " + tsan.group(1)[:90], source)
            reports.append(current)
        elif tsan_error:
            current = Report("tsan: " + tsan_error.group(1), source)
            reports.append(current)
        elif ubsan:
            current = Report("ubsan: " + ubsan.group(2)[:90], source, ubsan.group(1))
            reports.append(current)
        elif asan:
            current = Report("asan: " + asan.group(1), source)
            reports.append(current)
        elif fuzzer:
            current = Report("libfuzzer: " + fuzzer.group(1), source)
            reports.append(current)
        elif lsan:
            current = Report("lsan: " + lsan.group(1).lower() + " leak", source)
            reports.append(current)
        elif current is not None:
            found = where(line)
            if found and len(current.frames) < 40:
                current.frames.append(found)
            elif line.strip().startswith("SUMMARY:") or not line.strip():
                if current.frames:
                    current = None
    return reports


def main(paths):
    reports = []
    for path in paths:
        with open(path, encoding="utf-8", errors="replace") as fh:
            reports.extend(parse(fh.read().splitlines(), os.path.basename(path)))
    if not reports:
        print("sanitizers: no reports")
        return 0
    groups = {}
    for report in reports:
        groups.setdefault(report.key(), []).append(report)
    print("sanitizers: %d reports, %d distinct" % (len(reports), len(groups)))
    for key, items in sorted(groups.items(), key=lambda kv: (kv[0][0], -len(kv[1]))):
        first = items[0]
        top = first.frames[0] if first.frames else ("?", first.detail)
        own = first.own_frame()
        sources = sorted({r.source for r in items})
        print("- %s%s" % (first.kind, "  [inside JUCE]" if first.inside_juce() else ""))
        print("    at      %s (%s)" % (top[0][:100], top[1]))
        if own and own != top:
            print("    via     %s (%s)" % (own[0][:100], own[1]))
        print("    seen in %d: %s" % (len(items), ", ".join(sources[:6]) + (" ..." if len(sources) > 6 else "")))
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
