"""Keys, scales and chords."""
import re

NOTE_NAMES = ["C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"]
_LETTER = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}

SCALES = {
    "major": [0, 2, 4, 5, 7, 9, 11],
    "minor": [0, 2, 3, 5, 7, 8, 10],
    "dorian": [0, 2, 3, 5, 7, 9, 10],
    "phrygian": [0, 1, 3, 5, 7, 8, 10],
    "lydian": [0, 2, 4, 6, 7, 9, 11],
    "mixolydian": [0, 2, 4, 5, 7, 9, 10],
    "harmonic_minor": [0, 2, 3, 5, 7, 8, 11],
}
MINOR_LIKE = {"minor", "dorian", "phrygian", "harmonic_minor"}

_KEY_RE = re.compile(r"^\s*([A-Ga-g])\s*([#♯b♭]?)\s*(.*)$")
_MODE_WORDS = {
    "": None, "m": "minor", "min": "minor", "minor": "minor", "aeolian": "minor",
    "maj": "major", "major": "major", "ionian": "major", "dorian": "dorian",
    "phrygian": "phrygian", "lydian": "lydian", "mixolydian": "mixolydian",
    "harmonic minor": "harmonic_minor", "harmonic_minor": "harmonic_minor",
}


def normalise_mode(text):
    word = (text or "").strip().lower().replace("-", " ")
    if word in _MODE_WORDS:
        return _MODE_WORDS[word]
    return None


def parse_key(text, mode=None, default=(9, "minor")):
    """'A minor', 'Am', 'F#', 'Bb major' -> (tonic pitch class, scale name). Unknown text gives the default."""
    explicit_mode = normalise_mode(mode) if mode else None
    match = _KEY_RE.match(text or "")
    if not match:
        tonic, scale = default
        return tonic, explicit_mode or scale
    letter, accidental, rest = match.groups()
    tonic = _LETTER[letter.upper()]
    if accidental in ("#", "♯"):
        tonic += 1
    elif accidental in ("b", "♭"):
        tonic -= 1
    rest_mode = normalise_mode(rest)
    if rest.strip() and rest_mode is None:
        tonic, scale = default
        return tonic, explicit_mode or scale
    scale = explicit_mode or rest_mode or ("major" if not rest.strip() and not mode else default[1])
    return tonic % 12, scale


def key_name(tonic, scale):
    word = "minor" if scale == "minor" else scale.replace("_", " ")
    return "%s %s" % (NOTE_NAMES[tonic % 12], word)


def scale_pitch_classes(tonic, scale):
    return {(tonic + step) % 12 for step in SCALES[scale]}


def degree_pitch(tonic, scale, degree, octave):
    """MIDI pitch of a scale degree (may exceed 0..6; wraps into octaves). Octave 4 holds middle C."""
    steps = SCALES[scale]
    octave_shift, index = divmod(degree, len(steps))
    return 12 * (octave + 1 + octave_shift) + tonic + steps[index]


def chord_degrees(degree, size=3):
    return [degree + 2 * i for i in range(size)]


def chord_pitch_classes(tonic, scale, degree, size=3):
    return [degree_pitch(tonic, scale, d, 0) % 12 for d in chord_degrees(degree, size)]


def voice_chord(pitch_classes, previous, low=52, high=76):
    """Pick the inversion nearest to the previous voicing so that the chords move smoothly."""
    candidates = []
    for base in range(low, high):
        if base % 12 != pitch_classes[0] and base % 12 not in pitch_classes:
            continue
        voicing = []
        current = base - 1
        order = pitch_classes[pitch_classes.index(base % 12):] + pitch_classes[:pitch_classes.index(base % 12)]
        for pc in order:
            pitch = current + 1
            while pitch % 12 != pc:
                pitch += 1
            voicing.append(pitch)
            current = pitch
        if voicing[-1] <= high:
            candidates.append(voicing)
    if not candidates:
        return [60 + ((pc - 0) % 12) for pc in pitch_classes]
    if not previous:
        target = (low + high) / 2
        return min(candidates, key=lambda v: abs(sum(v) / len(v) - target))
    prev_centre = sum(previous) / len(previous)
    return min(candidates, key=lambda v: (abs(sum(v) / len(v) - prev_centre), v[0]))
