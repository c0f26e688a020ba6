"""The built-in genre catalogue: rhythm feel, tempo range, default key and General MIDI programs per role."""

GM_NAMES = {
    0: "Acoustic Grand Piano", 1: "Bright Acoustic Piano", 4: "Electric Piano 1", 5: "Electric Piano 2",
    11: "Vibraphone", 27: "Electric Guitar (clean)", 29: "Overdriven Guitar", 30: "Distortion Guitar",
    32: "Acoustic Bass", 33: "Electric Bass (finger)", 34: "Electric Bass (pick)", 38: "Synth Bass 1",
    39: "Synth Bass 2", 42: "Cello", 46: "Orchestral Harp", 48: "String Ensemble 1", 60: "French Horn",
    61: "Brass Section", 65: "Alto Sax", 66: "Tenor Sax", 73: "Flute", 80: "Lead 1 (square)",
    81: "Lead 2 (sawtooth)", 88: "Pad 1 (new age)", 89: "Pad 2 (warm)", 90: "Pad 3 (polysynth)",
    94: "Pad 7 (halo)", 16: "Drawbar Organ", 62: "Synth Brass 1",
}
DRUM_KIT_NAME = "Standard Kit"

# id: display, family, feel, (lo, hi), default bpm, swing, rolls, half-time, hat density, key, colour,
#     programs (Bass, Keys, Lead, Pad), seventh chords
_TABLE = [
    ("trap", "Trap", "hiphop", "trap", (130, 160), 140, 0.0, True, True, "16th", "F minor", "#FF1744", (38, 4, 80, 89), False),
    ("drill", "Drill", "hiphop", "trap", (138, 146), 142, 0.0, True, True, "16th", "C# minor", "#D50000", (39, 0, 81, 48), False),
    ("boom_bap", "Boom Bap", "hiphop", "boom_bap", (84, 96), 90, 0.58, False, False, "8th", "D minor", "#FF5252", (33, 0, 11, 48), True),
    ("lofi", "Lo-Fi Hip Hop", "hiphop", "lofi", (70, 90), 82, 0.62, False, False, "8th", "A minor", "#FF8A80", (32, 4, 11, 89), True),
    ("house", "House", "electronic", "house", (118, 128), 124, 0.0, False, False, "16th", "G minor", "#00BCD4", (38, 1, 81, 90), True),
    ("techno", "Techno", "electronic", "house", (125, 140), 130, 0.0, False, False, "16th", "A minor", "#0097A7", (39, 90, 81, 94), False),
    ("edm", "EDM", "electronic", "house", (124, 130), 128, 0.0, False, False, "16th", "F minor", "#26C6DA", (38, 90, 81, 89), False),
    ("ambient", "Ambient", "electronic", "ambient", (60, 90), 70, 0.0, False, False, "quarter", "D major", "#80DEEA", (38, 88, 73, 94), True),
    ("pop", "Pop", "pop", "pop", (95, 125), 110, 0.0, False, False, "8th", "C major", "#EC407A", (33, 0, 80, 89), False),
    ("rnb", "R&B", "rnb_soul", "lofi", (65, 100), 85, 0.55, False, False, "16th", "Eb major", "#7E57C2", (33, 4, 65, 89), True),
    ("funk", "Funk", "funk", "pop", (95, 115), 105, 0.52, False, False, "16th", "E minor", "#FFB300", (33, 16, 62, 61), True),
    ("rock", "Rock", "rock", "rock", (100, 150), 120, 0.0, False, False, "8th", "E minor", "#FF7043", (34, 27, 30, 48), False),
    ("jazz", "Jazz", "jazz", "boom_bap", (90, 180), 120, 0.66, False, False, "8th", "Bb major", "#1E88E5", (32, 0, 66, 48), True),
    ("afrobeats", "Afrobeats", "afro_electronic", "afro", (98, 112), 104, 0.54, False, False, "16th", "G major", "#FF6D00", (38, 5, 73, 89), True),
    ("cinematic", "Cinematic", "orchestral", "cinematic", (60, 100), 80, 0.0, False, False, "quarter", "D minor", "#5C6BC0", (42, 46, 60, 48), False),
]

ROLES = ("Drums", "Bass", "Keys", "Lead", "Pad")


class Genre:
    def __init__(self, row):
        (self.id, self.display_name, self.family, self.feel, self.bpm_range, self.default_bpm, self.swing,
         self.hihat_rolls, self.half_time_snare, self.hihat_density, self.default_key, self.color,
         programs, self.sevenths) = row
        self.programs = dict(zip(ROLES[1:], programs))

    def to_pack(self):
        return {
            "id": self.id,
            "display_name": self.display_name,
            "family": self.family,
            "source": "builtin",
            "color": self.color,
            "rhythm": {
                "bpm_range": list(self.bpm_range),
                "default_bpm": self.default_bpm,
                "swing": self.swing,
                "hihat_rolls": self.hihat_rolls,
                "half_time_snare": self.half_time_snare,
                "hihat_density": self.hihat_density,
            },
            "instruments": [GM_NAMES.get(p, "Program %d" % p) for p in self.programs.values()],
            "forbidden": [],
        }


GENRES = {row[0]: Genre(row) for row in _TABLE}

_ALIASES = {
    "hip hop": "boom_bap", "hiphop": "boom_bap", "hip-hop": "boom_bap", "boom bap": "boom_bap", "boombap": "boom_bap",
    "lo-fi": "lofi", "lo fi": "lofi", "chillhop": "lofi", "r&b": "rnb", "rnb": "rnb", "soul": "rnb",
    "deep house": "house", "dance": "edm", "electronic": "edm", "orchestral": "cinematic", "film": "cinematic",
    "score": "cinematic", "afro": "afrobeats", "afrobeat": "afrobeats", "uk drill": "drill",
}


def resolve_genre(genre, prompt=""):
    """Map the request's genre (possibly "auto" or a display name) to a catalogue entry, using the prompt for "auto"."""
    text = (genre or "").strip().lower().replace("-", "_")
    if text in GENRES:
        return GENRES[text]
    spaced = text.replace("_", " ")
    if spaced in _ALIASES:
        return GENRES[_ALIASES[spaced]]
    haystack = " %s %s " % (spaced, (prompt or "").lower())
    for gid, g in GENRES.items():
        if gid.replace("_", " ") in haystack or g.display_name.lower() in haystack:
            return g
    for alias, gid in sorted(_ALIASES.items(), key=lambda kv: -len(kv[0])):
        if alias in haystack:
            return GENRES[gid]
    return GENRES["lofi"] if not text or text == "auto" else GENRES["pop"]


def catalogue():
    return {"genres": [g.to_pack() for g in GENRES.values()]}
