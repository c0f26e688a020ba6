import os
import signal
import socket
import subprocess
import sys
import time
import unittest
import wave

from harmoback import composer, genres, render, theory
from harmoback.tests.support import PACKAGE_PARENT, Backend, SharedBackendTest


def write_reference(path, genre_id, bpm, key):
    g = genres.GENRES[genre_id]
    tonic, scale = theory.parse_key(key)
    song, _, _ = composer.compose(composer.Design("ref", g, bpm, tonic, scale, 8, 4))
    render.write_wav(path, render.normalise16(render.render_frames(song)))
    return tonic, scale


class AnalyzeTest(SharedBackendTest):
    def analyze(self, reply="/analyze_result", **fields):
        rid = os.urandom(16).hex()
        req = dict({"request_id": rid, "schema_version": 1, "path": "", "url": "", "verbose": False}, **fields)
        got = self.backend.request("/analyze", req, reply, lambda m: m.json.get("request_id") == rid, 15)
        self.assertIsNotNone(got)
        return got.json

    def test_tempo_key_and_loudness_of_rendered_references(self):
        for genre_id, bpm, key in (("house", 124, "G minor"), ("pop", 100, "D major")):
            with self.subTest(genre=genre_id):
                path = os.path.join(self.backend.tmp, "%s.wav" % genre_id)
                tonic, scale = write_reference(path, genre_id, bpm, key)
                res = self.analyze(path=path)
                self.assertTrue(res["success"])
                self.assertEqual(res["source_path"], path)
                a = res["analysis"]
                ratio = a["bpm"] / bpm
                self.assertTrue(any(abs(ratio - r) < 0.03 for r in (0.5, 1.0, 2.0)), a["bpm"])
                found = theory.NOTE_NAMES.index(a["key"])
                relative = (tonic + (3 if scale == "minor" else -3)) % 12
                self.assertIn(found, (tonic, relative), a)
                self.assertLess(a["peak_db"], 0.0)
                self.assertTrue(res["prompt_hints"])
                for field in ("bpm_confidence", "key_confidence", "estimated_genre", "genre_confidence", "style_tags",
                              "mode"):
                    self.assertIn(field, a)

    def test_other_inputs_get_a_clear_error(self):
        mp3 = os.path.join(self.backend.tmp, "song.mp3")
        with open(mp3, "wb") as fh:
            fh.write(b"ID3")
        broken = os.path.join(self.backend.tmp, "broken.wav")
        with open(broken, "wb") as fh:
            fh.write(b"RIFF0000WAVEjunk")
        cases = [({"url": "https://example.com/song"}, 415, "URL"), ({"path": mp3}, 415, "WAV"),
                 ({"path": broken}, 415, "Cannot read"), ({"path": "/no/such/file.wav"}, 404, "not found")]
        for fields, code, word in cases:
            with self.subTest(fields=fields):
                err = self.analyze("/error", **fields)
                self.assertEqual(err["code"], code)
                self.assertIn(word.lower(), err["message"].lower())


class LibraryTest(SharedBackendTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.lib = os.path.join(cls.backend.tmp, "library")
        for rel in ("Drums/Kick_808_140bpm.wav", "Drums/snare tight.wav", "Bass/Sub Bass Am.wav", "Keys/notes.txt",
                    "Pads/warm pad.wav"):
            path = os.path.join(cls.lib, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            if path.endswith(".wav"):
                with wave.open(path, "wb") as w:
                    w.setnchannels(1)
                    w.setsampwidth(2)
                    w.setframerate(44100)
                    w.writeframes(b"\0\0" * 4410)
            else:
                open(path, "w").close()

    def test_instrument_scan(self):
        b = self.backend
        start = b.mark()
        b.send("/instruments", {"paths": [self.lib], "cache_dir": ""})
        loaded = b.wait_for("/instruments_loaded", timeout=5, start=start).json
        self.assertEqual(loaded["count"], 4)
        self.assertEqual(loaded["sources"], {self.lib: 4})
        self.assertEqual(sorted(loaded["instruments"]), ["bass", "drums", "pads"])
        kick = [e for e in loaded["instruments"]["drums"] if e["name"].startswith("Kick")][0]
        self.assertEqual((kick["bpm"], kick["duration_ms"], kick["absolute_path"]),
                         (140, 100, os.path.join(self.lib, "Drums", "Kick_808_140bpm.wav")))
        progress = [m.json for m in b.since(start, "/progress") if m.json["step"] == "discovering_instruments"]
        self.assertEqual(progress[-1]["percent"], 1.0)
        err = b.request("/instruments", {"paths": ["/no/such/folder"]}, "/error")
        self.assertEqual(err.json["code"], 400)
        self.assertIn("instrument", err.json["message"])

    def test_expansions_import_list_enable_resolve(self):
        b = self.backend
        b.send("/expansion/import", {"path": self.lib})
        from harmoback.tests.support import wait_until

        def listed():
            m = b.request("/expansion/list", "", "/expansion/list_response")
            return m and m.json["expansions"]
        expansions = wait_until(lambda: [e for e in listed() if e["path"] == self.lib], 5, 0.05)
        mine = [(e["id"], e["instruments_count"], e["enabled"]) for e in expansions]
        self.assertEqual(mine, [("library", 4, True)])
        instruments = b.request("/expansion/instruments", {"expansion_id": "library"},
                                "/expansion/instruments_response").json
        self.assertIsInstance(instruments, list)
        self.assertEqual(len(instruments), 4)
        cases = [("warm pad", "exact"), ("pad", "fuzzy"), ("deep sub", "fuzzy"), ("clap", "fallback"),
                 ("trumpet", "default")]
        for name, match_type in cases:
            with self.subTest(name):
                r = b.request("/expansion/resolve", {"instrument": name, "genre": "trap"},
                              "/expansion/resolve_response").json
                self.assertEqual(r["match_type"], match_type, r)
                self.assertEqual(r["requested"], name)
        b.send("/expansion/enable", {"expansion_id": "library", "enabled": False})
        self.assertTrue(wait_until(lambda: [e["enabled"] for e in listed() if e["id"] == "library"] == [False], 5, 0.05))
        r = b.request("/expansion/resolve", {"instrument": "warm pad", "genre": "trap"}, "/expansion/resolve_response")
        self.assertEqual(r.json["match_type"], "default")

    def test_expansion_scan_imports_every_subfolder(self):
        b = self.backend
        root = os.path.join(b.tmp, "packs")
        for pack in ("Pack One", "pack_two"):
            os.makedirs(os.path.join(root, pack))
            with wave.open(os.path.join(root, pack, "lead.wav"), "wb") as w:
                w.setnchannels(1)
                w.setsampwidth(2)
                w.setframerate(8000)
                w.writeframes(b"\0\0" * 80)
        b.send("/expansion/scan", {"directory": root})
        from harmoback.tests.support import wait_until

        def ids():
            m = b.request("/expansion/list", "", "/expansion/list_response")
            return {e["id"] for e in m.json["expansions"]} if m else set()
        self.assertTrue(wait_until(lambda: {"pack_one", "pack_two"} <= ids(), 5, 0.05), ids())

    def test_fire_and_forget_messages_are_accepted(self):
        b = self.backend
        for address, payload in (("/controls/set", {"request_id": "x", "schema_version": 1, "overrides": {"a": 1}}),
                                 ("/controls/clear", {"request_id": "x", "schema_version": 1}),
                                 ("/fx_chain", {"schema_version": 1, "fx_chain": '{"master": []}'}),
                                 ("/fx_chain", {"schema_version": 1, "fx_chain": {"master": []}}),
                                 ("/expansion/scan", {"directory": "/no/such"}), ("/unknown/address", "{}"),
                                 ("/generate", "not json at all \\a")):
            b.send(address, payload)
        self.assertIsNotNone(b.request("/ping", "", "/pong"))


class LifecycleTest(unittest.TestCase):
    def test_shutdown_message_ends_the_process_within_a_second(self):
        b = Backend("--no-fluidsynth")
        try:
            sent = time.monotonic()
            b.send("/shutdown", '{\n  "request_id": "abc"\n}')
            self.assertEqual(b.proc.wait(2), 0)
            self.assertLess(time.monotonic() - sent, 1.0)
        finally:
            b.close()

    def test_signals_exit_with_code_zero(self):
        for sig in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=sig.name):
                b = Backend("--no-fluidsynth", "--delay", "5")
                try:
                    b.send("/generate", {"request_id": "r", "schema_version": 1, "prompt": "x", "bars": 4,
                                         "output_dir": os.path.join(b.tmp, "out")})
                    self.assertIsNotNone(b.wait_for("/progress", timeout=3))
                    self.assertEqual(b.terminate(sig, 3), 0)
                finally:
                    b.close()

    def test_second_instance_on_a_taken_port_exits_with_one(self):
        b = Backend("--no-fluidsynth")
        try:
            second = subprocess.run([sys.executable, "-m", "harmoback.server", "--port", str(b.port), "--reply-port",
                                     str(b.reply_port), "--http-port", "0", "--home", b.home],
                                    cwd=PACKAGE_PARENT, capture_output=True, timeout=10)
            self.assertEqual(second.returncode, 1)
            self.assertIn(b"already in use", second.stderr)
            probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            with self.assertRaises(OSError):
                probe.bind(("127.0.0.1", b.port))
            probe.close()
        finally:
            b.close()

    def test_main_py_server_starts_the_same_service(self):
        b = Backend("--no-fluidsynth", command=[sys.executable, "main.py", "--server"])
        try:
            packs = b.rpc("genre/list_packs", {})["result"]
            self.assertIn("genres", packs)
            self.assertEqual(b.terminate(), 0)
        finally:
            b.close()


if __name__ == "__main__":
    unittest.main()
