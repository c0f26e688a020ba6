import errno
import os
import shutil
import tempfile
import threading
import unittest
import wave
from unittest import mock

from harmoback import generation, midi, offload, results


def no_space(*_args, **_kwargs):
    raise OSError(errno.ENOSPC, os.strerror(errno.ENOSPC))


def in_this_process(function, *args, should_stop=lambda: False, **kwargs):
    # The render's child process would not see this test's patches.
    return function(*args, should_stop=should_stop, **kwargs)


def midi_cut_short(song, path):
    with open(path, "wb") as fh:
        fh.write(midi.encode_smf(song)[:10])
    no_space()


def json_cut_short(obj, fh, **_kwargs):
    fh.write("{")
    no_space()


class SongFilesOnAFullDiskTest(unittest.TestCase):
    def setUp(self):
        self.out = tempfile.mkdtemp(prefix="harmoback_song_files_")
        self.addCleanup(shutil.rmtree, self.out, True)

    def generate(self, out):
        sent, done = [], threading.Event()

        def send(address, payload):
            sent.append((address, payload))
            if address in ("/error", "/complete"):
                done.set()

        generator = generation.Generator(send, self.out, generation.Hooks(use_fluidsynth=False))
        generator.start_generate({"request_id": "full-disk", "schema_version": 1, "prompt": "lofi chill",
                                  "bars": 2, "output_dir": out})
        self.assertTrue(done.wait(30), sent)
        return sent

    def test_a_write_that_fails_leaves_none_of_the_songs_files(self):
        cases = [
            ("master WAV", mock.patch.object(wave.Wave_write, "writeframes", no_space)),
            ("song MIDI", mock.patch.object(midi, "write_smf", midi_cut_short)),
            ("render report", mock.patch.object(results.json, "dump", json_cut_short)),
        ]
        for name, writer in cases:
            with self.subTest(name), mock.patch.object(offload, "run", in_this_process), writer:
                out = tempfile.mkdtemp(dir=self.out)
                sent = self.generate(out)
                errors = [payload for address, payload in sent if address == "/error"]
                self.assertEqual(len(errors), 1, sent)
                self.assertEqual(errors[0]["message"], "Cannot write the generation's files: No space left on device")
                self.assertEqual(os.listdir(out), [])

    def test_a_song_written_in_full_keeps_its_files(self):
        with mock.patch.object(offload, "run", in_this_process):
            sent = self.generate(self.out)
        self.assertEqual([a for a, _ in sent if a == "/error"], [])
        names = os.listdir(self.out)
        for suffix in (".mid", "_master.wav", "_render_report.json"):
            self.assertTrue(any(n.endswith(suffix) for n in names), names)
        self.assertFalse([n for n in names if n.endswith((".part", ".tmp"))], names)


if __name__ == "__main__":
    unittest.main()
