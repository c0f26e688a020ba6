import unittest

from harmoback.generation import Generator, Hooks, context_prefix, slugify


class RequestReadingTest(unittest.TestCase):
    def setUp(self):
        self.gen = Generator(lambda *_: None, "/nonexistent", Hooks(use_fluidsynth=False))

    def design(self, **req):
        return self.gen._design_from(req, req.get("options") or {})

    def test_fields_and_their_defaults(self):
        # request fields -> (genre, bpm, key text, bars)
        cases = [
            ({"genre": "trap", "bpm": 0}, ("trap", 140, "F minor", 8)),
            ({"genre": "trap", "bpm": 300}, ("trap", 240, "F minor", 8)),
            ({"genre": "house", "bpm": 0, "reference_bpm": 122}, ("house", 122, "G minor", 8)),
            ({"genre": "pop", "key": "Am"}, ("pop", 110, "A minor", 8)),
            ({"genre": "pop", "key": "D", "mode": "dorian"}, ("pop", 110, "D dorian", 8)),
            ({"genre": "lofi", "key": "", "mode": "major"}, ("lofi", 82, "A major", 8)),
            ({"genre": "auto", "prompt": "chill lo-fi beat for study"}, ("lofi", 82, "A minor", 8)),
            ({"genre": "auto", "prompt": "a big four on the floor house groove"}, ("house", 124, "G minor", 8)),
            ({"genre": "auto", "genre_mix": {"base_genre": "boom_bap"}}, ("boom_bap", 90, "D minor", 8)),
            ({"genre": "Auto-Detect", "prompt": "hard trap"}, ("trap", 140, "F minor", 8)),
            ({"genre": "auto_detect"}, ("lofi", 82, "A minor", 8)),
            ({"genre": "Boom Bap"}, ("boom_bap", 90, "D minor", 8)),
            ({"genre": "", "reference_genre": "trap", "reference_key": "C#m"}, ("trap", 140, "C# minor", 8)),
            ({"genre": "pop", "bpm": 120, "duration_seconds": 30, "explicit_duration": True}, ("pop", 120, "C major", 15)),
            ({"genre": "pop", "bars": 0}, ("pop", 110, "C major", 8)),
            ({"genre": "pop", "bars": 999}, ("pop", 110, "C major", 128)),
            ({"genre": "pop", "bars": 4, "score_plan": {"sections": [{"name": "A", "bars": 8}, {"name": "B", "bars": 8}]}},
             ("pop", 110, "C major", 4)),
        ]
        from harmoback import theory
        for req, (genre, bpm, key, bars) in cases:
            with self.subTest(req=req):
                design = self.design(**req)
                self.assertEqual((design.genre.id, design.bpm, theory.key_name(design.tonic, design.scale), design.bars),
                                 (genre, bpm, key, bars))

    def test_the_answer_tempo_file_overrides_what_was_asked_while_it_holds_one(self):
        import os
        import tempfile
        with tempfile.TemporaryDirectory() as folder:
            control = os.path.join(folder, "answer-bpm")
            gen = Generator(lambda *_: None, "/nonexistent", Hooks(use_fluidsynth=False, answer_bpm_file=control))
            # file text -> tempo of a song asked at 90
            cases = [(None, 90), ("85\n", 85), ("300", 240), ("", 90), ("fast", 90)]
            for text, bpm in cases:
                with self.subTest(text=text):
                    if text is not None:
                        with open(control, "w", encoding="utf-8") as fh:
                            fh.write(text)
                    self.assertEqual(gen._design_from({"genre": "pop", "bpm": 90}, {}).bpm, bpm)

    def test_sections_from_the_score_plan(self):
        design = self.design(genre="pop", bars=16, score_plan={"sections": [{"name": "Intro", "bars": 4},
                                                                       {"name": "Hook", "bars": 8}, "Outro"]})
        self.assertEqual([(s.name, s.kind, s.start_bar, s.end_bar) for s in design.sections],
                         [("Intro", "intro", 1, 4), ("Hook", "chorus", 5, 12), ("Outro", "outro", 13, 16)])

    def test_seed_is_stable_and_can_be_given(self):
        a = self.design(genre="pop", prompt="x")
        b = self.design(genre="pop", prompt="x")
        c = self.design(genre="pop", prompt="y")
        self.assertEqual(a.seed, b.seed)
        self.assertNotEqual(a.seed, c.seed)
        self.assertEqual(self.design(genre="pop", seed=42).seed, 42)
        self.assertEqual(self.design(genre="pop", options={"seed": 43}).seed, 43)

    def test_names_are_safe_file_names(self):
        cases = [("Dark / trap ../../etc", "dark_trap_etc"), ("", "song"), ("Ünïcode ☃ beat", "unicode_beat")]
        for prompt, slug in cases:
            with self.subTest(prompt=prompt):
                self.assertEqual(slugify(prompt), slug)
        self.assertEqual(context_prefix(self.design(genre="trap", key="F# minor")), "trap_140bpm_Fsharpminor")
        self.assertEqual(context_prefix(self.design(genre="jazz", key="Eb major")), "jazz_120bpm_Ebmajor")


if __name__ == "__main__":
    unittest.main()
