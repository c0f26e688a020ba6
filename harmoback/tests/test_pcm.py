import array
import random
import unittest

from harmoback import pcm


def frames(values, width):
    a = array.array({2: "h", 4: "i"}[width], values)
    return a.tobytes()


@unittest.skipIf(pcm._audioop is None, "the C routines are not available to compare against")
class FallbackMatchesAudioopTest(unittest.TestCase):
    """The plain-Python routines stand in on Python 3.13+; they must compute what audioop computes."""

    def both(self, fn, *args):
        fast = fn(*args)
        saved = pcm._audioop
        pcm._audioop = None
        try:
            slow = fn(*args)
        finally:
            pcm._audioop = saved
        return fast, slow

    def test_routines_agree(self):
        rng = random.Random(1)
        s16 = frames([rng.randint(-32768, 32767) for _ in range(400)], 2)
        t16 = frames([rng.randint(-32768, 32767) for _ in range(400)], 2)
        s32 = frames([rng.randint(-2 ** 31, 2 ** 31 - 1) for _ in range(400)], 4)
        u8 = bytes(rng.randint(0, 255) for _ in range(400))
        s24 = bytes(rng.randint(0, 255) for _ in range(600))
        # name, routine, arguments, sample width of the result (None: a number)
        cases = [
            ("add saturates", pcm.add, (s16, t16, 2), 2),
            ("mul", pcm.mul, (s16, 2, 0.37), 2),
            ("mul saturates", pcm.mul, (s16, 2, 3.0), 2),
            ("peak", pcm.peak, (s32, 4), None),
            ("tostereo", pcm.tostereo, (s16, 2, 0.5, 0.25), 2),
            ("tomono", pcm.tomono, (s16, 2, 0.5, 0.5), 2),
            ("32 to 16 bit", pcm.lin2lin, (s32, 4, 2), 2),
            ("16 to 32 bit", pcm.lin2lin, (s16, 2, 4), 4),
            ("unsigned 8 bit", pcm.to_width, (u8, 1, 2), 2),
            ("24 bit", pcm.to_width, (s24, 3, 2), 2),
        ]
        for name, fn, args, width in cases:
            with self.subTest(name):
                fast, slow = self.both(fn, *args)
                if width is None:
                    self.assertEqual(fast, slow)
                    continue
                fa, sa = array.array({2: "h", 4: "i"}[width]), array.array({2: "h", 4: "i"}[width])
                fa.frombytes(fast)
                sa.frombytes(slow)
                self.assertEqual(len(fa), len(sa))
                # rounding of products may differ by one step
                self.assertLessEqual(max(abs(x - y) for x, y in zip(fa, sa)), 1)

    def test_resample_keeps_the_duration(self):
        data = frames(list(range(-2000, 2000)) * 2, 2)
        fast, slow = self.both(pcm.resample, data, 2, 2, 22050, 44100)
        self.assertAlmostEqual(len(fast), len(slow), delta=16)


if __name__ == "__main__":
    unittest.main()
