import unittest

from harmoback import composer, genres, midi, theory
from harmoback.composer import BAR, STEP


def song_for(genre_id, bars=8, key="A minor", seed=3, bpm=None):
    g = genres.GENRES[genre_id]
    tonic, scale = theory.parse_key(key)
    design = composer.Design("test", g, bpm or g.default_bpm, tonic, scale, bars, seed)
    return design, composer.compose(design)


def notes_in(track, bar, pitch=None):
    return sorted(n.start - bar * BAR for n in track.notes
                  if bar * BAR <= n.start < (bar + 1) * BAR and (pitch is None or n.pitch == pitch))


class DrumFeelTest(unittest.TestCase):
    def test_feels_of_the_genre_families(self):
        # verse bar 2 (0-based) of an 8-bar song
        cases = [
            ("trap", composer.CLAP, [8 * STEP], "half-time clap on beat 3"),
            ("house", composer.KICK, [0, 4 * STEP, 8 * STEP, 12 * STEP], "four on the floor"),
            ("boom_bap", composer.SNARE, [4 * STEP, 12 * STEP], "backbeat"),
            ("lofi", composer.SNARE, [4 * STEP, 12 * STEP], "backbeat"),
        ]
        for genre_id, pitch, expected, why in cases:
            with self.subTest(genre=genre_id, why=why):
                _, (song, _, _) = song_for(genre_id)
                drums = song.tracks[0]
                self.assertEqual(notes_in(drums, 2, pitch), expected)

    def test_swung_genres_push_the_offbeat_hats(self):
        for genre_id, swing in (("boom_bap", 0.58), ("lofi", 0.62)):
            with self.subTest(genre=genre_id):
                _, (song, _, _) = song_for(genre_id)
                hats = notes_in(song.tracks[0], 2, composer.HAT)
                offbeats = [t for t in hats if t % midi.PPQ]
                self.assertTrue(offbeats)
                self.assertTrue(all(t % midi.PPQ == int((swing - 0.5) * midi.PPQ) + midi.PPQ // 2 for t in offbeats),
                                offbeats)

    def test_trap_hats_run_faster_than_eighths(self):
        _, (song, _, _) = song_for("trap", bars=16)
        gaps = set()
        for bar in range(2, 14):
            hats = notes_in(song.tracks[0], bar, composer.HAT)
            gaps.update(b - a for a, b in zip(hats, hats[1:]))
        self.assertTrue(any(g < 2 * STEP for g in gaps), gaps)


class HarmonyTest(unittest.TestCase):
    def test_pitched_notes_stay_in_the_key(self):
        for genre_id in ("trap", "house", "lofi", "jazz", "pop", "cinematic"):
            for key in ("A minor", "F# major", "Eb minor", "D dorian"):
                with self.subTest(genre=genre_id, key=key):
                    design, (song, _, _) = song_for(genre_id, key=key)
                    allowed = theory.scale_pitch_classes(design.tonic, design.scale)
                    outside = [n.pitch for t in song.tracks[1:] for n in t.notes if n.pitch % 12 not in allowed]
                    self.assertEqual(outside, [])

    def test_no_track_overlaps_notes_of_the_same_pitch(self):
        # overlapping note-ons of one pitch cannot be paired with their note-offs in a MIDI file
        for genre_id in genres.GENRES:
            for seed in range(4):
                with self.subTest(genre=genre_id, seed=seed):
                    _, (song, _, _) = song_for(genre_id, bars=16, seed=seed)
                    for track in song.tracks:
                        last_end = {}
                        for n in sorted(track.notes, key=lambda n: n.start):
                            self.assertGreaterEqual(n.start, last_end.get(n.pitch, 0), (track.name, n))
                            last_end[n.pitch] = n.start + n.length
                        self.assertTrue(all(n.start + n.length <= 16 * BAR for n in track.notes), track.name)

    def test_bass_starts_each_verse_bar_on_the_chord_root(self):
        design, (song, sections, chords) = song_for("pop", bars=16, key="C major")
        bass = song.tracks[1]
        for bar in range(16):
            if composer.section_of_bar(sections, bar).kind not in ("verse", "chorus"):
                continue
            first = min((n for n in bass.notes if bar * BAR <= n.start < (bar + 1) * BAR), key=lambda n: n.start)
            root = theory.degree_pitch(design.tonic, design.scale, chords[bar], 0) % 12
            self.assertEqual(first.pitch % 12, root, "bar %d" % (bar + 1))

    def test_tracks_programs_and_channels(self):
        _, (song, _, _) = song_for("trap")
        self.assertEqual([(t.name, t.channel) for t in song.tracks],
                         [("Drums", 9), ("Bass", 0), ("Keys", 1), ("Lead", 2), ("Pad", 3)])
        self.assertEqual(song.tracks[1].program, 38)


class SectionsTest(unittest.TestCase):
    def test_sections_by_length(self):
        cases = {
            4: [("Verse", 1, 4)],
            8: [("Intro", 1, 2), ("Verse", 3, 4), ("Chorus", 5, 6), ("Outro", 7, 8)],
            16: [("Intro", 1, 2), ("Verse", 3, 6), ("Chorus", 7, 10), ("Verse 2", 11, 14), ("Outro", 15, 16)],
        }
        for bars, expected in cases.items():
            with self.subTest(bars=bars):
                got = composer.plan_sections(bars)
                self.assertEqual([(s.name, s.start_bar, s.end_bar) for s in got], expected)
                self.assertEqual(got[-1].end_bar, bars)

    def test_requested_sections_are_honoured(self):
        got = composer.plan_sections(12, ["Intro", {"name": "Hook", "bars": 4}, "Verse"])
        self.assertEqual([(s.name, s.kind, s.start_bar, s.end_bar) for s in got],
                         [("Intro", "intro", 1, 4), ("Hook", "chorus", 5, 8), ("Verse", "verse", 9, 12)])


class DeterminismTest(unittest.TestCase):
    def test_same_seed_same_bytes_other_seed_other_song(self):
        a = midi.encode_smf(song_for("lofi", seed=1)[1][0])
        b = midi.encode_smf(song_for("lofi", seed=1)[1][0])
        c = midi.encode_smf(song_for("lofi", seed=2)[1][0])
        self.assertEqual(a, b)
        self.assertNotEqual(a, c)

    def test_reroll_changes_only_the_named_tracks_inside_the_range(self):
        _, (song, _, _) = song_for("boom_bap", bars=8, seed=1)
        _, (fresh, _, _) = song_for("boom_bap", bars=8, seed=99)
        before = {t.name: list(t.notes) for t in song.tracks}
        changed, touched = composer.reroll(song, fresh, 2, 4, ["bass"])
        self.assertEqual(touched, ["Bass"])
        self.assertGreater(changed, 0)
        for t in song.tracks:
            if t.name != "Bass":
                self.assertEqual(t.notes, before[t.name])
        keep = lambda notes: [n for n in notes if not 2 * BAR <= n.start < 4 * BAR]
        self.assertEqual(keep(song.tracks[1].notes), keep(before["Bass"]))

    def test_reroll_by_place_picks_one_of_two_tracks_with_one_name(self):
        _, (song, _, _) = song_for("boom_bap", bars=8, seed=1)
        _, (fresh, _, _) = song_for("boom_bap", bars=8, seed=99)
        second = next(i for i, t in enumerate(song.tracks) if t.name != "Bass" and i > 1)
        song.tracks[second].name = "Bass"  # the user gave it the first one's name
        fresh.tracks[second].name = "Bass"
        before = [list(t.notes) for t in song.tracks]
        changed, touched = composer.reroll(song, fresh, 2, 4, ["Bass"], [second])
        self.assertEqual(touched, ["Bass"])
        self.assertGreater(changed, 0)
        for i, t in enumerate(song.tracks):
            if i != second:
                self.assertEqual(t.notes, before[i], t.name)
        self.assertNotEqual(song.tracks[second].notes, before[second])


class KeyParsingTest(unittest.TestCase):
    def test_key_texts(self):
        cases = [("A minor", None, (9, "minor")), ("Am", None, (9, "minor")), ("C#m", None, (1, "minor")),
                 ("Bb", None, (10, "major")), ("F# major", None, (6, "major")), ("C", "minor", (0, "minor")),
                 ("E dorian", None, (4, "dorian")), ("", None, (9, "minor")), ("nonsense", None, (9, "minor"))]
        for text, mode, expected in cases:
            with self.subTest(text=text, mode=mode):
                self.assertEqual(theory.parse_key(text, mode), expected)

    def test_key_signature_round_trip(self):
        for tonic, minor, sf in ((9, True, 0), (5, True, -4), (6, False, 6), (10, False, -2)):
            with self.subTest(tonic=tonic, minor=minor):
                self.assertEqual(midi.key_signature_sf(tonic, minor), sf)


if __name__ == "__main__":
    unittest.main()


class VerifierTest(unittest.TestCase):
    def test_checks_report_real_faults(self):
        from harmoback import verifier
        from harmoback.midi import Note
        cases = [
            ("clean song", lambda song: None, [], True),
            ("notes outside the key", lambda song: song.tracks[3].notes.extend(
                Note(b * BAR + q * 4 * STEP, STEP, 61, 90) for b in range(8) for q in range(4)),
             ["notes_in_key"], False),  # C# in A minor
            ("no drums", lambda song: song.tracks[0].notes.clear(), ["drums_present"], False),
            ("song stops early", lambda song: [t.notes.__setitem__(slice(None), [n for n in t.notes if n.start < 4 * BAR])
                                               for t in song.tracks], ["length_matches"], False),
        ]
        for name, damage, gates, passed in cases:
            with self.subTest(name):
                design, (song, _, _) = song_for("pop", bars=8, key="A minor")
                damage(song)
                report = verifier.verify(song, design)
                self.assertEqual([f["gate_id"] for f in report["faults"]], gates)
                self.assertEqual(report["hard_gate_passed"], passed)
                self.assertEqual(report["schema_version"], "orvane_diag_v1")
                self.assertLessEqual(report["composite_reward"], 1.0)


class InstrumentsUsedTest(unittest.TestCase):
    def test_the_soundfont_is_named_once_per_category_of_the_pitched_tracks(self):
        from harmoback import results
        _, (song, _, _) = song_for("trap")
        used = results.instruments_used(song, "/fonts/GM.sf2")
        self.assertEqual([(u["category"], u["path"], u["name"]) for u in used],
                         [("bass", "/fonts/GM.sf2", "GM"), ("keys", "/fonts/GM.sf2", "GM"),
                          ("synth", "/fonts/GM.sf2", "GM"), ("pad", "/fonts/GM.sf2", "GM")])
        self.assertEqual(results.instruments_used(song, ""), [])
