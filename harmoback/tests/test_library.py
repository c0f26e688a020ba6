import os
import shutil
import struct
import tempfile
import threading
import unittest

from harmoback import library


def riff(*chunks):
    body = b"WAVE" + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def chunk(chunk_id, payload, claimed=None):
    size = len(payload) if claimed is None else claimed
    return chunk_id + struct.pack("<I", size) + payload + (b"\0" if len(payload) % 2 else b"")


def fmt(format_tag=1, channels=1, rate=44100, bits=16):
    block = channels * bits // 8
    return chunk(b"fmt ", struct.pack("<HHIIHH", format_tag, channels, rate, rate * block, block, bits))


TENTH_OF_A_SECOND = b"\0\0" * 4410


class LibraryScanTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="harmoback_library_")
        self.addCleanup(shutil.rmtree, self.folder, True)

    def write(self, name, data):
        path = os.path.join(self.folder, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def scan(self):
        sent = []
        library.scan_instruments([self.folder], lambda address, payload: sent.append((address, payload)))
        loaded = [payload for address, payload in sent if address == "/instruments_loaded"]
        self.assertEqual(len(loaded), 1, sent)
        progress = [payload for address, payload in sent if address == "/progress"]
        return loaded[0], progress[-1]["message"]

    def test_damaged_wavs_are_skipped_and_counted_while_the_rest_is_listed(self):
        good = riff(fmt(), chunk(b"data", TENTH_OF_A_SECOND))
        cases = [
            # (file, bytes, listed with this duration or None when skipped)
            ("kick good.wav", good, 100),
            ("float pad.wav", riff(fmt(format_tag=3, bits=32), chunk(b"data", b"\0" * 4 * 4410)), 100),
            ("odd tail lead.wav", good + b"\0\0\0", 100),
            ("bass notes.mp3", b"not audio at all", 0),
            ("list past end.wav", riff(fmt(), chunk(b"LIST", b"ab", claimed=0x7FFFFFF0)), None),
            ("data past end.wav", riff(fmt(), chunk(b"data", b"\0" * 10, claimed=1000000)), None),
            ("fmt past end.wav", riff(chunk(b"fmt ", b"\0" * 8, claimed=100000)), None),
            ("cut header.wav", b"RIFF\x10\x00\x00\x00WAVEfmt ", None),
            ("no data.wav", riff(fmt()), None),
            ("empty.wav", b"", None),
        ]
        for name, data, _ in cases:
            self.write(name, data)

        loaded, message = self.scan()

        listed = {e["filename"]: e["duration_ms"] for entries in loaded["instruments"].values() for e in entries}
        for name, _, duration in cases:
            with self.subTest(name):
                if duration is None:
                    self.assertNotIn(name, listed)
                else:
                    self.assertEqual(listed.get(name), duration)
        skipped = sum(1 for _, _, duration in cases if duration is None)
        self.assertEqual(loaded["skipped"], skipped)
        self.assertEqual(loaded["count"], len(cases) - skipped)
        self.assertEqual(loaded["sources"], {self.folder: len(cases) - skipped})
        self.assertEqual(message, "Found 4 instruments (6 damaged or unreadable files skipped)")

    def test_a_clean_folder_reports_nothing_skipped(self):
        self.write("kick.wav", riff(fmt(), chunk(b"data", TENTH_OF_A_SECOND)))
        loaded, message = self.scan()
        self.assertEqual((loaded["count"], loaded["skipped"]), (1, 0))
        self.assertEqual(message, "Found 1 instruments")

    def test_what_is_not_a_regular_file_is_passed_over_and_the_scan_ends(self):
        self.write("kick.wav", riff(fmt(), chunk(b"data", TENTH_OF_A_SECOND)))
        os.mkfifo(os.path.join(self.folder, "stuck snare.wav"))
        os.symlink(os.path.join(self.folder, "stuck snare.wav"), os.path.join(self.folder, "linked hat.wav"))
        result = []
        scan = threading.Thread(target=lambda: result.append(self.scan()), daemon=True)
        scan.start()
        scan.join(20)
        if not result:
            # Unblocks the stuck reader so the thread can end.
            with open(os.path.join(self.folder, "stuck snare.wav"), "wb"):
                pass
            self.fail("the scan blocked on a named pipe")
        loaded, message = result[0]
        listed = [e["filename"] for entries in loaded["instruments"].values() for e in entries]
        self.assertEqual(listed, ["kick.wav"])
        self.assertEqual(message, "Found 1 instruments")

    def test_a_listing_cut_to_one_message_says_so_beside_the_files_not_read(self):
        entry = {"filename": "x" * 200}
        cases = [
            # (entries, count the scan read, files it found, reason)
            (10, 10, 12, "the scan reads at most %d files" % library.MAX_FILES),
            (1000, 1000, 1000, "the listing fits one message"),
            (1000, 1000, 1500, "the listing fits one message; 500 more were not read, as the scan reads at most "
                               "%d files" % library.MAX_FILES),
        ]
        for entries, count, found, reason in cases:
            with self.subTest(entries=entries, found=found):
                listing = library.fit_listing({"drums": [entry] * entries}, {}, count, total_found=found)
                self.assertEqual(listing["truncated_reason"], reason)
                self.assertEqual(listing["total_found"], found)

    def test_an_expansion_import_keeps_its_good_files_past_a_damaged_one(self):
        self.write("kick.wav", riff(fmt(), chunk(b"data", TENTH_OF_A_SECOND)))
        self.write("broken snare.wav", riff(fmt(), chunk(b"LIST", b"ab", claimed=0x7FFFFFF0)))
        store = {}

        class Store:
            def get(self, key):
                return store.get(key)

            def put(self, key, value):
                store[key] = value

        expansions = library.Expansions(Store())
        self.assertTrue(expansions.import_folder(self.folder))
        [listed] = expansions.listing()["expansions"]
        self.assertEqual(listed["instruments_count"], 1)


if __name__ == "__main__":
    unittest.main()
