"""The sanitizer log summary finds every kind of report in a ctest log."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

SUMMARIZE = pathlib.Path(__file__).resolve().parent.parent / "sanitizers" / "summarize.py"

DEADLY_SIGNAL = """\
1900/2127 Test #1867: MainComponentScreenshots.EveryPanel ***Failed    60.02 sec
[  PASSED  ] 1 test.
ThreadSanitizer:DEADLYSIGNAL
==11785==ERROR: ThreadSanitizer: stack-overflow on address 0x7fff9ea11000 (pc 0x7fd7afb8bb75 bp 0x3d5e8 sp 0x7fff9ea0e7d8 T11785)
    #0 __memmove_avx512_unaligned_erms ../sysdeps/x86_64/multiarch/memmove-vec-unaligned-erms.S:664 (libc.so.6+0x16db75)
    #9 hxv::AudioEngine::removeListener(hxv::AudioEngine::Listener*) ../src/engine/core/AudioEngineNotifications.cpp:16 (orvane_tests+0x1df5ddd)

SUMMARY: ThreadSanitizer: stack-overflow ../sysdeps/x86_64/multiarch/memmove-vec-unaligned-erms.S:664
"""

RACE = """\
  12/2127 Test  #12: AudioEngineTest.Plays ***Failed    1.00 sec
WARNING: ThreadSanitizer: data race (pid=123)
    #0 hxv::AudioEngine::render() /work/x/src/engine/core/AudioEngine.cpp:10 (orvane_tests+0x1)

"""


def summarize(text):
    with tempfile.TemporaryDirectory() as temp:
        log = pathlib.Path(temp) / "tsan-run.log"
        log.write_text(text)
        done = subprocess.run([sys.executable, str(SUMMARIZE), str(log)], capture_output=True, text=True)
        return done.returncode, done.stdout


class ThreadSanitizerReports(unittest.TestCase):
    def test_warnings_and_deadly_signals_are_listed(self):
        cases = [
            ("a data race", RACE, "tsan: data race", "AudioEngineTest.Plays"),
            ("a stack overflow", DEADLY_SIGNAL, "tsan: stack-overflow", "MainComponentScreenshots.EveryPanel"),
        ]
        for name, text, kind, test in cases:
            with self.subTest(name):
                code, out = summarize(text)
                self.assertEqual(code, 1, out)
                self.assertIn(kind, out)
                self.assertIn(test, out)

    def test_a_clean_log_has_no_reports(self):
        code, out = summarize("   1/1 Test   #1: A.B ....   Passed    0.1 sec\n")
        self.assertEqual((code, out.strip()), (0, "sanitizers: no reports"))


if __name__ == "__main__":
    unittest.main()
