import unittest

from harmoback import jsonutil, osc, transport


class OscTest(unittest.TestCase):
    def test_encoding_uses_type_tags_and_four_byte_padding(self):
        data = osc.encode("/pong", "{}")
        self.assertEqual(data, b"/pong\0\0\0,s\0\0{}\0\0")
        data = osc.encode("/agent/chunk", "/agent/reply", "id", 3, 7, "part")
        self.assertEqual(len(data) % 4, 0)
        self.assertEqual(osc.decode(data), ("/agent/chunk", ["/agent/reply", "id", 3, 7, "part"]))
        self.assertEqual(osc.encode("/x"), b"/x\0\0,\0\0\0")

    def test_only_string_and_int_arguments(self):
        for bad in (True, 1.5, None, b"x"):
            with self.subTest(value=bad):
                with self.assertRaises(TypeError):
                    osc.encode("/x", bad)

    def test_decode_rejects_truncated_datagrams(self):
        good = osc.encode("/x", 5)
        with self.assertRaises(ValueError):
            osc.decode(good[:-2])
        with self.assertRaises(ValueError):
            osc.decode(b"no slash\0\0\0\0")

    def test_split_keeps_multibyte_characters_whole(self):
        text = "ab€€é🎵" * 50
        parts = osc.split_utf8(text, 7)
        self.assertEqual("".join(parts), text)
        self.assertTrue(all(len(p.encode("utf-8")) <= 7 for p in parts))

    def test_big_agent_reply_becomes_chunks_that_reassemble(self):
        class T(transport.Transport):
            def __init__(self):
                self.chunk_agent = 0
                self.log = lambda *_: None
        text = '{"reply_text": "' + "ü" * 100000 + '"}'
        datagrams = T()._encode_all("/agent/reply", text)
        decoded = [osc.decode(d) for d in datagrams]
        self.assertTrue(all(a == "/agent/chunk" for a, _ in decoded))
        self.assertTrue(all(len(d) <= 65000 for d in datagrams))
        counts = {args[3] for _, args in decoded}
        self.assertEqual(counts, {len(decoded)})
        self.assertEqual("".join(args[4] for _, args in sorted(decoded, key=lambda x: x[1][2])), text)


class TrimTest(unittest.TestCase):
    def test_oversized_replies_are_trimmed_to_one_datagram(self):
        from harmoback import library, results
        entries = {"drums": [{"id": str(i), "name": "kick %d" % i, "path": "p" * 300} for i in range(400)],
                   "bass": [{"id": str(i), "name": "bass %d" % i, "path": "p" * 300} for i in range(20)]}
        listing = library.fit_listing(entries, {"/lib": 420}, 420)
        self.assertLessEqual(len(jsonutil.dumps(listing).encode("utf-8")), 60000)
        self.assertEqual(listing["count"], sum(len(v) for v in listing["instruments"].values()))
        self.assertEqual((listing["total_found"], len(listing["instruments"]["bass"])), (420, 20))
        small = library.fit_listing({"bass": entries["bass"][:2]}, {}, 2)
        self.assertNotIn("truncated", small)

        result = {"request_id": "r", "success": True, "midi_path": "/x.mid",
                  "instrument_patches": [{"display_name": "p" * 1000}] * 80, "takes": []}
        fitted = results.fit_result(result)
        self.assertLessEqual(len(jsonutil.dumps(fitted).encode("utf-8")), 60000)
        self.assertEqual((fitted["midi_path"], fitted["instrument_patches"]), ("/x.mid", []))

    def test_a_scan_past_its_file_limit_says_how_many_it_left_out(self):
        import os
        import tempfile
        from unittest import mock
        from harmoback import library
        with tempfile.TemporaryDirectory() as folder:
            import wave
            for i in range(5):
                with wave.open(os.path.join(folder, "hit %d.wav" % i), "wb") as w:
                    w.setnchannels(1)
                    w.setsampwidth(2)
                    w.setframerate(44100)
                    w.writeframes(b"\0\0" * 441)
            sent = []
            with mock.patch.object(library, "MAX_FILES", 3):
                library.scan_instruments([folder], lambda address, payload: sent.append((address, payload)))
        listing = [payload for address, payload in sent if address == "/instruments_loaded"][0]
        self.assertEqual((listing["count"], listing["total_found"], listing["truncated"]), (3, 5, True))
        self.assertEqual(listing["truncated_reason"], "the scan reads at most 3 files")


class JsonTest(unittest.TestCase):
    def test_lenient_parsing(self):
        cases = [('{"a": 1}', {"a": 1}), ("", {}), ("not json", {}), ("[1, 2]", {}),
                 ('{"m": "bell\\a"}', {"m": "bell\x07"}), ('{"m": "keep \\\\a"}', {"m": "keep \\a"})]
        for text, expected in cases:
            with self.subTest(text=text):
                self.assertEqual(jsonutil.loads_lenient(text), expected)

    def test_output_is_raw_utf8_without_nan(self):
        self.assertEqual(jsonutil.dumps({"t": "🎵", "x": float("nan")}), '{"t": "🎵", "x": 0.0}')


if __name__ == "__main__":
    unittest.main()
