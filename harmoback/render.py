"""Audio rendering of a Song: fluidsynth with a General MIDI SoundFont when present, a small additive synth otherwise."""
import array
import math
import os
import random
import shutil
import subprocess
import sys
import time
import wave

from . import midi, pcm

SAMPLE_RATE = 44100
TARGET_PEAK = 10 ** (-1.0 / 20)  # -1 dBFS
TAIL_SECONDS = 1.0
DEFAULT_SOUNDFONTS = ("/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/default-GM.sf2",
                      "/usr/share/sounds/sf2/TimGM6mb.sf2")
VOICE_AMP = 1 << 21
BLOCK = 256

PAN = {"drums": 0.0, "bass": 0.0, "keys": -0.25, "lead": 0.2, "pad": 0.3}
LEVEL = {"drums": 0.9, "bass": 0.85, "keys": 0.5, "lead": 0.55, "pad": 0.32}


class Cancelled(Exception):
    pass


class RenderError(Exception):
    pass


def find_soundfont(requested=""):
    """The requested font, else the General MIDI font the application is set to ("ORVANE_SOUNDFONT_PATH"),
    else the first system one; "" when there is none."""
    configured = os.environ.get("ORVANE_SOUNDFONT_PATH", "")
    for path in (requested, configured):
        if path and path.lower().endswith((".sf2", ".sf3")) and os.path.isfile(path):
            return path
    for path in DEFAULT_SOUNDFONTS:
        if os.path.isfile(path):
            return path
    return ""


def fluidsynth_available():
    return shutil.which("fluidsynth") is not None and bool(find_soundfont())


def write_wav(path, frames, channels=2, width=2, rate=SAMPLE_RATE):
    tmp = path + ".part"
    try:
        with wave.open(tmp, "wb") as w:
            w.setnchannels(channels)
            w.setsampwidth(width)
            w.setframerate(rate)
            w.writeframes(frames)
        os.replace(tmp, path)
    except BaseException:
        # A full disk or a stop mid-write leaves no partial file behind.
        remove_quietly(tmp)
        raise


def remove_quietly(path):
    try:
        os.remove(path)
    except OSError:
        pass


def read_wav(path):
    """Returns (stereo 16-bit 44.1 kHz frames, rate of the file). Raises RenderError for anything wave cannot read."""
    try:
        with wave.open(path, "rb") as w:
            channels, width, rate = w.getnchannels(), w.getsampwidth(), w.getframerate()
            data = w.readframes(w.getnframes())
    except (wave.Error, EOFError, OSError) as exc:
        raise RenderError("cannot read WAV %s: %s" % (os.path.basename(path), exc)) from exc
    data = pcm.to_width(data, width, 2)
    if channels == 1:
        data = pcm.tostereo(data, 2, 1.0, 1.0)
    elif channels > 2:
        raise RenderError("unsupported channel count %d" % channels)
    data = pcm.resample(data, 2, 2, rate, SAMPLE_RATE)
    return data, rate


def normalise16(frames, target=TARGET_PEAK):
    return master16(frames, target)[0]


def master16(frames, target=TARGET_PEAK):
    """Peak-normalise 16-bit frames; returns (frames, gain applied)."""
    top = pcm.peak(frames, 2)
    if top <= 0:
        return frames, 1.0
    gain = target * 32767 / top
    return pcm.mul(frames, 2, gain), gain


def render_song(song, path, soundfont="", use_fluidsynth=True, should_stop=lambda: False, midi_path=""):
    """Write the mastered WAV; returns (renderer name, pipeline stages as dotted keys)."""
    if use_fluidsynth and midi_path and shutil.which("fluidsynth"):
        sf = find_soundfont(soundfont)
        if sf:
            try:
                gain = _render_fluidsynth(midi_path, sf, path, should_stop, song.seconds() + TAIL_SECONDS + 1.0)
                return "fluidsynth:" + os.path.basename(sf), {
                    "fluidsynth_file_mastering.profile": "peak -1 dBFS",
                    "fluidsynth_file_mastering.reverb_send": "soundfont default",
                    "fluidsynth_file_mastering.gain_floor": "%.2f dB" % (20 * math.log10(gain))}
            except RenderError:
                pass  # fall back to the built-in synth
    frames, gain = master16(render_frames(song, should_stop))
    write_wav(path, frames)
    return "standin_additive", {"additive_render.voices": len(song.tracks),
                                "peak_master.profile": "peak -1 dBFS",
                                "peak_master.gain_floor": "%.2f dB" % (20 * math.log10(gain))}


def plain_song(song):
    """The song as tuples, for the render process: pickling them holds the interpreter a tenth as long as
    pickling the song's objects would."""
    tracks = [(t.name, t.channel, t.program, t.role, [(n.start, n.length, n.pitch, n.velocity) for n in t.notes])
              for t in song.tracks]
    return (song.bpm, song.key_tonic, song.minor, song.bars, song.ppq, tracks)


def song_from_plain(plain):
    bpm, key_tonic, minor, bars, ppq, tracks = plain
    return midi.Song(bpm, key_tonic, minor, bars,
                     [midi.Track(name, channel, program, role, [midi.Note(*n) for n in notes])
                      for name, channel, program, role, notes in tracks], ppq)


def render_plain_song(plain, path, soundfont="", use_fluidsynth=True, should_stop=lambda: False, midi_path=""):
    """render_song of a plain_song, for the render process."""
    return render_song(song_from_plain(plain), path, soundfont, use_fluidsynth, should_stop, midi_path)


def render_plain_stem(plain, path, should_stop=lambda: False):
    """One track of a plain_song through the built-in synth, peak-normalised, as a WAV."""
    write_wav(path, normalise16(render_frames(song_from_plain(plain), should_stop)))


def _render_fluidsynth(midi_path, soundfont, out_path, should_stop, max_seconds):
    raw = out_path + ".fluid.wav"
    cmd = ["fluidsynth", "-n", "-i", "-q", "-g", "0.6", "-r", str(SAMPLE_RATE), "-T", "wav", "-O", "s16",
           "-F", raw, soundfont, midi_path]
    try:
        proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    except OSError as exc:
        raise RenderError(str(exc)) from exc
    deadline = time.monotonic() + 120
    try:
        while proc.poll() is None:
            if should_stop():
                proc.kill()
                proc.wait()
                raise Cancelled()
            if time.monotonic() > deadline:
                proc.kill()
                proc.wait()
                raise RenderError("fluidsynth timed out")
            time.sleep(0.02)
        if proc.returncode != 0 or not os.path.isfile(raw):
            raise RenderError("fluidsynth failed with code %s" % proc.returncode)
        frames, _ = read_wav(raw)
        frames = frames[:int(max_seconds * SAMPLE_RATE) * 4]  # fluidsynth pads several seconds of silence
        frames, gain = master16(frames)
        write_wav(out_path, frames)
        return gain
    finally:
        if os.path.exists(raw):
            os.remove(raw)


# ---- built-in additive synth ---------------------------------------------------------------

_HARMONICS = {
    "bass": [(1, 1.0), (2, 0.35), (3, 0.1)],
    "keys": [(1, 1.0), (2, 0.45), (3, 0.25), (4, 0.12), (5, 0.06)],
    "lead": [(1, 1.0), (3, 0.33), (5, 0.2), (7, 0.14)],
    "pad": [(1, 1.0), (2, 0.5), (3, 0.33), (4, 0.25), (5, 0.2)],
}
# attack s, decay time constant s (None = sustain), release s
_ENVELOPE = {"bass": (0.005, 0.9, 0.05), "keys": (0.004, 0.6, 0.12), "lead": (0.01, None, 0.08), "pad": (0.25, None, 0.4)}
_period_cache = {}
_drum_cache = {}


def _period(role, pitch):
    key = (role, pitch)
    if key not in _period_cache:
        freq = 440.0 * 2 ** ((pitch - 69) / 12.0)
        n = max(2, int(round(SAMPLE_RATE / freq)))
        harmonics = [(h, a) for h, a in _HARMONICS.get(role, _HARMONICS["keys"]) if h * freq < SAMPLE_RATE / 2.2]
        norm = sum(a for _, a in harmonics) or 1.0
        buf = array.array("i", (int(VOICE_AMP * sum(a * math.sin(2 * math.pi * h * i / n) for h, a in harmonics) / norm)
                                for i in range(n)))
        _period_cache[key] = _le(buf)
    return _period_cache[key]


def _le(arr):
    if sys.byteorder == "big":
        arr.byteswap()
    return arr.tobytes()


def _envelope_gain(role, t, length):
    attack, decay, release = _ENVELOPE.get(role, _ENVELOPE["keys"])
    if t < attack:
        g = t / attack
    else:
        g = math.exp(-(t - attack) / decay) if decay else 1.0
        if decay is None:
            g = 0.8
    if t > length:
        g *= max(0.0, 1.0 - (t - length) / release)
    return g


def _tone(role, pitch, samples, velocity):
    attack, decay, release = _ENVELOPE.get(role, _ENVELOPE["keys"])
    total = samples + int(release * SAMPLE_RATE)
    period = _period(role, pitch)
    n = len(period) // 4
    raw = period * (total // n + 1)
    length_s = samples / SAMPLE_RATE
    vel = velocity / 127.0
    blocks = []
    for start in range(0, total, BLOCK):
        t = start / SAMPLE_RATE
        blocks.append(pcm.mul(raw[start * 4:min(total, start + BLOCK) * 4], 4, vel * _envelope_gain(role, t, length_s)))
    return b"".join(blocks)


def _noise(rng, n):
    return [rng.uniform(-1.0, 1.0) for _ in range(n)]


def _drum_sample(pitch):
    if pitch in _drum_cache:
        return _drum_cache[pitch]
    rng = random.Random(pitch)
    sr = SAMPLE_RATE
    out = []
    if pitch in (35, 36):
        n = int(0.4 * sr)
        phase = 0.0
        for i in range(n):
            t = i / sr
            freq = 48 + 110 * math.exp(-t * 28)
            phase += 2 * math.pi * freq / sr
            out.append(math.sin(phase) * math.exp(-t * 7.5))
    elif pitch in (38, 40, 39, 37):
        dur = {38: 0.22, 40: 0.22, 39: 0.25, 37: 0.05}[pitch]
        n = int(dur * sr)
        noise = _noise(rng, n)
        for i in range(n):
            t = i / sr
            tone = math.sin(2 * math.pi * 185 * t) * math.exp(-t * 30) if pitch != 39 else 0.0
            env = math.exp(-t * (18 if pitch != 37 else 90))
            if pitch == 39:  # clap: a few quick bursts
                env *= 1.0 if (t % 0.011) < 0.006 or t > 0.03 else 0.3
            out.append(0.55 * tone + 0.6 * noise[i] * env)
    else:  # hats, cymbals, shaker
        dur = {42: 0.06, 46: 0.3, 49: 1.3, 51: 0.6, 70: 0.08}.get(pitch, 0.1)
        n = int(dur * sr)
        noise = _noise(rng, n + 1)
        decay = 5.0 / dur
        for i in range(n):
            t = i / sr
            out.append(0.5 * (noise[i + 1] - noise[i]) * math.exp(-t * decay))
    buf = array.array("i", (int(VOICE_AMP * 1.6 * v) for v in out))
    _drum_cache[pitch] = _le(buf)
    return _drum_cache[pitch]


def render_frames(song, should_stop=lambda: False):
    """Render a Song to stereo 32-bit frames (not yet normalised)."""
    seconds_per_tick = 60.0 / (song.bpm * song.ppq)
    total = int((song.seconds() + TAIL_SECONDS) * SAMPLE_RATE)
    master = bytearray(total * 8)
    for track in song.tracks:
        if should_stop():
            raise Cancelled()
        role = (track.role or track.name).lower()
        mono = bytearray(total * 4)
        drums = track.channel == 9
        for note in track.notes:
            start = int(note.start * seconds_per_tick * SAMPLE_RATE)
            if start >= total:
                continue
            if drums:
                sample = pcm.mul(_drum_sample(note.pitch), 4, note.velocity / 127.0)
            else:
                sample = _tone(role if role in _HARMONICS else "keys", note.pitch,
                               int(note.length * seconds_per_tick * SAMPLE_RATE), note.velocity)
            end = min(total, start + len(sample) // 4)
            mono[start * 4:end * 4] = pcm.add(bytes(mono[start * 4:end * 4]), sample[:(end - start) * 4], 4)
        pan = PAN.get(role, 0.0)
        level = LEVEL.get("drums" if drums else role, 0.5)
        left = level * math.cos((pan + 1) * math.pi / 4) * math.sqrt(2)
        right = level * math.sin((pan + 1) * math.pi / 4) * math.sqrt(2)
        step = pcm.BLOCK_BYTES // 8  # mono bytes per block; the stereo block is twice as long
        for pos in range(0, len(mono), step):
            stereo = pcm.tostereo(bytes(mono[pos:pos + step]), 4, left, right)
            master[pos * 2:pos * 2 + len(stereo)] = pcm.add(bytes(master[pos * 2:pos * 2 + len(stereo)]), stereo, 4)
    return _to16(bytes(master))


def _to16(frames32):
    # Scale up to nearly full range first: the mix sits far below it, and dropping to 16 bits unscaled
    # would leave only a few bits of resolution.
    top = pcm.peak(frames32, 4)
    if top > 0:
        frames32 = pcm.mul(frames32, 4, 0.95 * 2147483647 / top)
    return pcm.lin2lin(frames32, 4, 2)


# ---- filters for stems ---------------------------------------------------------------------

def lowpass16(frames, passes=6, span=4):
    """A cheap low-pass: repeated averaging with a copy shifted by `span` stereo frames."""
    data = bytes(frames)
    shift = span * 4
    for _ in range(passes):
        shifted = data[shift:] + b"\0" * shift
        data = pcm.add(pcm.mul(data, 2, 0.5), pcm.mul(shifted, 2, 0.5), 2)
    return data


def highpass16(frames, passes=3, span=2):
    low = lowpass16(frames, passes, span)
    return pcm.add(bytes(frames), pcm.mul(low, 2, -1.0), 2)
