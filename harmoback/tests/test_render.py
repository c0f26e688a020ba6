import array
import os
import tempfile
import unittest
import wave

from harmoback import composer, genres, midi, pcm, render


def samples_of(frames):
    a = array.array("h")
    a.frombytes(frames)
    return a


def zero_crossings(a):
    return sum(1 for x, y in zip(a[::2], a[2::2]) if (x < 0) != (y < 0))


class BuiltInRenderTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        g = genres.GENRES["lofi"]
        cls.song, _, _ = composer.compose(composer.Design("t", g, 90, 9, "minor", 8, 2))
        cls.tmp = tempfile.mkdtemp(prefix="harmoback_render_")
        cls.path = os.path.join(cls.tmp, "m.wav")
        cls.renderer, cls.stages = render.render_song(cls.song, cls.path, use_fluidsynth=False)

    def test_mastered_wav_format_level_and_resolution(self):
        self.assertEqual(self.renderer, "standin_additive")
        with wave.open(self.path, "rb") as w:
            self.assertEqual((w.getnchannels(), w.getsampwidth(), w.getframerate()), (2, 2, 44100))
            frames = w.readframes(w.getnframes())
            seconds = w.getnframes() / 44100.0
        self.assertAlmostEqual(seconds, self.song.seconds() + render.TAIL_SECONDS, delta=0.01)
        a = samples_of(frames)
        self.assertAlmostEqual(max(abs(v) for v in a) / 32767.0, 10 ** (-1 / 20), delta=0.01)
        # a mix mastered from too few bits has only a handful of distinct sample values
        self.assertGreater(len(set(a)), 8000)
        bar = int(4 * 60 / 90 * 44100) * 2
        for i in range(8):
            with self.subTest(bar=i + 1):
                self.assertGreater(pcm.rms(frames[i * bar * 2:(i + 1) * bar * 2], 2), 300)

    def test_stage_keys_name_the_mastering(self):
        self.assertEqual(self.stages["peak_master.profile"], "peak -1 dBFS")

    def test_filters_shape_the_spectrum(self):
        with wave.open(self.path, "rb") as w:
            frames = w.readframes(w.getnframes())
        base = zero_crossings(samples_of(frames))
        low = zero_crossings(samples_of(render.lowpass16(frames, passes=8, span=6)))
        high = zero_crossings(samples_of(render.highpass16(frames)))
        self.assertLess(low, base)
        self.assertGreater(high, base)


@unittest.skipUnless(render.fluidsynth_available(), "fluidsynth or a GM SoundFont is not installed")
class FluidsynthRenderTest(unittest.TestCase):
    def test_fluidsynth_render_is_trimmed_and_mastered(self):
        g = genres.GENRES["trap"]
        song, _, _ = composer.compose(composer.Design("t", g, 140, 5, "minor", 4, 2))
        tmp = tempfile.mkdtemp(prefix="harmoback_render_")
        mid, wav = os.path.join(tmp, "s.mid"), os.path.join(tmp, "s.wav")
        midi.write_smf(song, mid)
        renderer, stages = render.render_song(song, wav, midi_path=mid)
        self.assertTrue(renderer.startswith("fluidsynth:"))
        self.assertIn("fluidsynth_file_mastering.profile", stages)
        with wave.open(wav, "rb") as w:
            self.assertEqual((w.getnchannels(), w.getsampwidth(), w.getframerate()), (2, 2, 44100))
            self.assertLessEqual(w.getnframes() / 44100.0, song.seconds() + render.TAIL_SECONDS + 1.01)
            a = samples_of(w.readframes(w.getnframes()))
        self.assertAlmostEqual(max(abs(v) for v in a) / 32767.0, 10 ** (-1 / 20), delta=0.01)
        self.assertFalse(os.path.exists(wav + ".fluid.wav"))


if __name__ == "__main__":
    unittest.main()
