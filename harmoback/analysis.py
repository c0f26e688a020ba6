"""Reference analysis of a WAV file: tempo, key and loudness with plain DSP."""
import array
import math
import os
import sys

from . import render, theory

# Krumhansl-Kessler key profiles
_MAJOR = [6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88]
_MINOR = [6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17]
ANALYSIS_RATE = 11025
MAX_SECONDS = 60


class AnalysisError(Exception):
    def __init__(self, code, message):
        super().__init__(message)
        self.code = code


def _mono_samples(path):
    if not os.path.isfile(path):
        raise AnalysisError(404, "Reference file not found: %s" % path)
    if not path.lower().endswith((".wav", ".wave")):
        raise AnalysisError(415, "Unsupported reference format %s: the offline analyser reads WAV files only"
                            % (os.path.splitext(path)[1] or "(none)"))
    try:
        frames, _ = render.read_wav(path)
    except render.RenderError as exc:
        raise AnalysisError(415, "Cannot read reference audio: %s" % exc)
    from . import pcm
    mono = pcm.tomono(frames[:MAX_SECONDS * render.SAMPLE_RATE * 4], 2, 0.5, 0.5)
    mono = pcm.resample(mono, 2, 1, render.SAMPLE_RATE, ANALYSIS_RATE)
    a = array.array("h")
    a.frombytes(mono)
    if sys.byteorder == "big":
        a.byteswap()
    return a


def _tempo(samples):
    hop = 256
    frame_energy = []
    for i in range(0, len(samples) - hop, hop):
        block = samples[i:i + hop]
        frame_energy.append(math.sqrt(sum(v * v for v in block[::2]) / (hop / 2)))
    onset = [max(0.0, frame_energy[i] - frame_energy[i - 1]) for i in range(1, len(frame_energy))]
    if len(onset) < 64 or max(onset, default=0) <= 0:
        return 0.0, 0.0
    mean = sum(onset) / len(onset)
    onset = [v - mean for v in onset]
    fps = ANALYSIS_RATE / hop
    best, best_score, scores = 0.0, -1e30, []
    for bpm10 in range(600, 2001, 5):
        bpm = bpm10 / 10.0
        lag = fps * 60.0 / bpm
        lo = int(lag)
        frac = lag - lo
        if lo + 1 >= len(onset):
            continue
        score = 0.0
        n = len(onset) - lo - 1
        for i in range(0, n, 1):
            score += onset[i] * (onset[i + lo] * (1 - frac) + onset[i + lo + 1] * frac)
        score /= n
        # a gentle preference for the common 80-160 range resolves octave ambiguity
        weight = math.exp(-0.5 * (math.log2(bpm / 115.0) / 0.6) ** 2)
        scores.append(score * weight)
        if score * weight > best_score:
            best, best_score = bpm, score * weight
    positive = [s for s in scores if s > 0]
    confidence = 0.0 if not positive else min(1.0, best_score / (sum(positive) / len(positive)) / 4.0)
    return round(best, 1), round(confidence, 3)


def _chroma(samples):
    """Pitch-class energy from a bank of Goertzel filters over MIDI notes 36..83."""
    size = 2048
    chroma = [0.0] * 12
    step = max(size, len(samples) // 40)
    coeffs = [(p, 2 * math.cos(2 * math.pi * (440.0 * 2 ** ((p - 69) / 12.0)) / ANALYSIS_RATE)) for p in range(36, 84)]
    for start in range(0, len(samples) - size, step):
        block = samples[start:start + size]
        for pitch, c in coeffs:
            s1 = s2 = 0.0
            for v in block:
                s1, s2 = v + c * s1 - s2, s1
            power = s1 * s1 + s2 * s2 - c * s1 * s2
            chroma[pitch % 12] += math.sqrt(max(power, 0.0))
    return chroma


def _correlate(a, b):
    ma, mb = sum(a) / 12, sum(b) / 12
    num = sum((x - ma) * (y - mb) for x, y in zip(a, b))
    den = math.sqrt(sum((x - ma) ** 2 for x in a) * sum((y - mb) ** 2 for y in b))
    return num / den if den else 0.0


def _key(samples):
    chroma = _chroma(samples)
    if sum(chroma) <= 0:
        return "C", "major", 0.0
    results = []
    for tonic in range(12):
        for mode, profile in (("major", _MAJOR), ("minor", _MINOR)):
            rotated = [profile[(i - tonic) % 12] for i in range(12)]
            results.append((_correlate(chroma, rotated), tonic, mode))
    results.sort(reverse=True)
    best, tonic, mode = results[0]
    margin = best - results[1][0]
    return theory.NOTE_NAMES[tonic], mode, round(max(0.0, min(1.0, best * 0.7 + margin * 3)), 3)


def _loudness(samples):
    if not samples:
        return -120.0, -120.0
    peak = max(abs(v) for v in samples) / 32768.0
    rms = math.sqrt(sum(float(v) * v for v in samples[::4]) / max(1, len(samples[::4]))) / 32768.0
    to_db = lambda x: round(20 * math.log10(x), 2) if x > 0 else -120.0
    return to_db(rms), to_db(peak)


def _genre_guess(bpm):
    table = [(60, 78, "ambient"), (78, 92, "lofi"), (92, 100, "boom_bap"), (100, 118, "pop"),
             (118, 130, "house"), (130, 165, "trap")]
    for lo, hi, g in table:
        if lo <= bpm < hi:
            return g, 0.35
    return "pop", 0.2


def analyze(path):
    samples = _mono_samples(path)
    bpm, bpm_conf = _tempo(samples)
    key, mode, key_conf = _key(samples)
    rms_db, peak_db = _loudness(samples)
    genre, genre_conf = _genre_guess(bpm) if bpm else ("pop", 0.1)
    tags = [genre, mode, "loud" if rms_db > -12 else "dynamic"]
    hints = "%s groove around %d BPM in %s %s" % (genre.replace("_", " "), int(round(bpm)), key, mode) if bpm \
        else "%s %s reference" % (key, mode)
    return {
        "analysis": {"bpm": bpm, "bpm_confidence": bpm_conf, "key": key, "mode": mode, "key_confidence": key_conf,
                     "estimated_genre": genre, "genre_confidence": genre_conf, "style_tags": tags,
                     "loudness_rms_db": rms_db, "peak_db": peak_db,
                     "duration_seconds": round(len(samples) / float(ANALYSIS_RATE), 3)},
        "prompt_hints": hints,
    }
