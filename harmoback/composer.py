"""A deterministic rule-based composer: sections, chords, drums, bass, keys, pad and a melody."""
import hashlib
import random
from dataclasses import dataclass, field

from . import theory
from .genres import Genre
from .midi import PPQ, Note, Song, Track

STEP = PPQ // 4  # one sixteenth
BAR = PPQ * 4

KICK, RIM, SNARE, CLAP, HAT, OPEN_HAT, CRASH, RIDE, SHAKER = 36, 37, 38, 39, 42, 46, 49, 51, 70

INTENSITY = {"intro": 0.55, "verse": 0.8, "chorus": 1.0, "bridge": 0.7, "outro": 0.5}

_PROGRESSIONS = {
    True: [[0, 5, 2, 6], [0, 3, 5, 4], [0, 6, 5, 6], [0, 3, 6, 2], [0, 5, 3, 4]],
    False: [[0, 4, 5, 3], [0, 5, 3, 4], [0, 3, 4, 3], [5, 3, 0, 4], [0, 3, 5, 4]],
}


@dataclass
class Section:
    name: str
    kind: str
    start_bar: int  # 1-based
    end_bar: int  # inclusive

    def to_json(self):
        return {"name": self.name, "section_type": self.kind, "start_bar": self.start_bar,
                "end_bar": self.end_bar, "bars": self.end_bar - self.start_bar + 1}


@dataclass
class Design:
    prompt: str
    genre: Genre
    bpm: int
    tonic: int
    scale: str
    bars: int
    seed: int
    sections: list = field(default_factory=list)


def derive_seed(*parts):
    digest = hashlib.sha256("\x1f".join(str(p) for p in parts).encode("utf-8")).digest()
    return int.from_bytes(digest[:6], "big")


def plan_sections(bars, requested=None):
    """Sections from the request when it names them, otherwise intro/verse/chorus/outro as the length allows."""
    if requested:
        sections = []
        cursor = 1
        for item in requested:
            if isinstance(item, str):
                name, kind, span = item.strip(), item.strip().lower().replace(" ", "_"), 4
            elif isinstance(item, dict):
                kind = str(item.get("section_type") or item.get("type") or item.get("name") or "verse").strip().lower()
                name = str(item.get("name") or kind.title()).strip()
                try:
                    span = max(1, int(item.get("bars", 4)))
                except (TypeError, ValueError):
                    span = 4
            else:
                continue
            if not name or cursor > bars:
                continue
            end = min(bars, cursor + span - 1)
            sections.append(Section(name, _section_kind(kind), cursor, end))
            cursor = end + 1
        if sections:
            if cursor <= bars:
                sections[-1].end_bar = bars
            return _number_repeats(sections)
    if bars < 6:
        return [Section("Verse", "verse", 1, bars)]
    edge = 4 if bars >= 24 else 2
    sections = [Section("Intro", "intro", 1, edge)]
    middle_start, middle_end = edge + 1, bars - edge
    block = 8 if bars >= 32 else (4 if bars >= 12 else 2)
    kind_cycle = ["verse", "chorus"]
    i = 0
    start = middle_start
    while start <= middle_end:
        end = min(middle_end, start + block - 1)
        if middle_end - end < block // 2:
            end = middle_end
        kind = kind_cycle[i % 2]
        sections.append(Section(kind.title(), kind, start, end))
        start = end + 1
        i += 1
    sections.append(Section("Outro", "outro", bars - edge + 1, bars))
    return _number_repeats(sections)


def _section_kind(text):
    for kind in ("intro", "verse", "chorus", "bridge", "outro"):
        if kind in text:
            return kind
    if "hook" in text or "drop" in text:
        return "chorus"
    return "verse"


def _number_repeats(sections):
    counts = {}
    for s in sections:
        counts[s.name.lower()] = counts.get(s.name.lower(), 0) + 1
        n = counts[s.name.lower()]
        if n > 1 and not any(c.isdigit() for c in s.name):
            s.name = "%s %d" % (s.name, n)
    return sections


def section_of_bar(sections, bar0):
    for s in sections:
        if s.start_bar - 1 <= bar0 <= s.end_bar - 1:
            return s
    return sections[-1]


def compose(design):
    rng = random.Random(design.seed)
    minor = design.scale in theory.MINOR_LIKE
    sections = design.sections or plan_sections(design.bars)
    verse_prog = rng.choice(_PROGRESSIONS[minor])
    chorus_prog = rng.choice(_PROGRESSIONS[minor])
    chords = []
    for bar in range(design.bars):
        s = section_of_bar(sections, bar)
        prog = chorus_prog if s.kind == "chorus" else verse_prog
        chords.append(prog[(bar - (s.start_bar - 1)) % len(prog)])
    g = design.genre
    song = Song(design.bpm, design.tonic, minor, design.bars)
    drums = Track("Drums", 9, 0, "drums")
    bass = Track("Bass", 0, g.programs["Bass"], "bass")
    keys = Track("Keys", 1, g.programs["Keys"], "keys")
    lead = Track("Lead", 2, g.programs["Lead"], "lead")
    pad = Track("Pad", 3, g.programs["Pad"], "pad")
    parts = {"drums": drums, "bass": bass, "keys": keys, "lead": lead, "pad": pad}
    # Each part draws from its own stream so that re-rolling one part leaves the others alone.
    streams = {role: random.Random(derive_seed(design.seed, role)) for role in parts}
    previous_voicing = None
    motifs = {}
    for bar in range(design.bars):
        s = section_of_bar(sections, bar)
        energy = INTENSITY.get(s.kind, 0.8)
        first_of_section = bar == s.start_bar - 1
        last_bar = bar == design.bars - 1
        degree = chords[bar]
        root_pc = theory.degree_pitch(design.tonic, design.scale, degree, 0) % 12
        size = 4 if g.sevenths else 3
        pcs = theory.chord_pitch_classes(design.tonic, design.scale, degree, size)
        voicing = theory.voice_chord(pcs, previous_voicing)
        previous_voicing = voicing
        t0 = bar * BAR
        _drum_bar(drums.notes, streams["drums"], g, s.kind, energy, t0, first_of_section, last_bar)
        _bass_bar(bass.notes, streams["bass"], g, s.kind, energy, t0, root_pc, design, degree)
        _keys_bar(keys.notes, streams["keys"], g, s.kind, energy, t0, voicing)
        if s.kind in ("intro", "chorus", "outro", "bridge") or g.feel in ("ambient", "cinematic"):
            pad_voicing = theory.voice_chord(pcs[:3], None, 60, 84)
            for p in pad_voicing:
                pad.notes.append(Note(t0, BAR - STEP // 2, p, int(58 + 20 * energy)))
        if s.kind in ("verse", "chorus", "bridge"):
            key = (s.kind, (bar - (s.start_bar - 1)) % 2)
            if key not in motifs:
                motifs[key] = _motif(streams["lead"], s.kind)
            _lead_bar(lead.notes, motifs[key], t0, design, degree, energy, bar == s.end_bar - 1)
    song.tracks = [drums, bass, keys, lead, pad]
    return song, sections, chords


def _swing(tick_in_bar, swing, density):
    if swing <= 0.5:
        return tick_in_bar
    step = tick_in_bar // STEP
    if density == "16th":
        if step % 2 == 1:
            return tick_in_bar + int((swing - 0.5) * PPQ * 0.5)
    elif step % 4 == 2:
        return tick_in_bar + int((swing - 0.5) * PPQ)
    return tick_in_bar


def _hit(notes, t0, step, pitch, vel, g, rng, length=STEP // 2, human=4):
    tick = t0 + _swing(int(step * STEP), g.swing, g.hihat_density)
    v = int(vel + rng.randint(-human, human))
    notes.append(Note(tick, length, pitch, max(1, min(127, v))))


def _drum_bar(notes, rng, g, kind, energy, t0, first_of_section, last_bar):
    feel = g.feel
    if first_of_section and kind in ("chorus", "verse") and feel not in ("ambient",):
        _hit(notes, t0, 0, CRASH, 96 * energy + 10, g, rng, STEP * 2)
    sparse = kind in ("intro", "outro")
    if feel == "trap":
        kicks = rng.choice([[0, 11], [0, 3, 11], [0, 7, 11, 14], [0, 10], [0, 6, 11]])
        snares = [8]
        hats = list(range(0, 16, 2 if sparse else 1 if energy >= 1.0 else 2))
    elif feel == "house":
        kicks = [0, 4, 8, 12]
        snares = [4, 12]
        hats = [2, 6, 10, 14]
    elif feel == "boom_bap":
        kicks = rng.choice([[0, 7, 10], [0, 3, 10], [0, 8, 10, 15]])
        snares = [4, 12]
        hats = list(range(0, 16, 2))
    elif feel == "lofi":
        kicks = rng.choice([[0, 7, 10], [0, 10], [0, 3, 8, 10]])
        snares = [4, 12]
        hats = list(range(0, 16, 2))
    elif feel == "afro":
        kicks = [0, 7, 8]
        snares = [3, 6, 10, 12, 14]
        hats = list(range(0, 16))
    elif feel == "cinematic":
        kicks = [0, 8]
        snares = [12] if kind == "chorus" else []
        hats = [0, 4, 8, 12]
    elif feel == "ambient":
        kicks = [0]
        snares = [8] if kind == "chorus" else []
        hats = [0, 4, 8, 12]
    else:  # pop, rock
        kicks = rng.choice([[0, 8, 10], [0, 6, 8], [0, 7, 8, 10]])
        snares = [4, 12]
        hats = list(range(0, 16, 2))
    if sparse:
        kicks = kicks[:1]
        snares = [] if feel not in ("house",) else snares
    for st in kicks:
        _hit(notes, t0, st, KICK, 100 * energy + 12, g, rng)
    snare_pitch = RIM if feel == "afro" else (CLAP if feel in ("trap", "house") else SNARE)
    for st in snares:
        _hit(notes, t0, st, snare_pitch, 96 * energy + 12, g, rng)
    roll = g.hihat_rolls and not sparse and rng.random() < 0.5
    if roll:
        hats = [st for st in hats if st < 12]  # the roll takes over the last beat
    hat_pitch = OPEN_HAT if feel == "house" else (SHAKER if feel == "afro" else HAT)
    for st in hats:
        accent = 1.0 if st % 4 == 0 else 0.75
        _hit(notes, t0, st, hat_pitch, (70 + 30 * energy) * accent, g, rng, human=10 if feel == "lofi" else 5)
    if feel == "house" and not sparse:
        for st in range(1, 16, 2):
            _hit(notes, t0, st, HAT, 46 + 20 * energy, g, rng)
    if roll:
        # a roll over the last beat: 32nds or triplets
        division = rng.choice([2, 3])
        base = t0 + 12 * STEP
        size = PPQ // (division * 2) if division == 2 else PPQ // 6
        count = PPQ // size
        for i in range(count):
            vel = 60 + int(40 * i / count)
            notes.append(Note(base + i * size, size // 2, HAT, vel))
    if last_bar and kind == "outro":
        _hit(notes, t0, 0, CRASH, 90, g, rng, STEP * 4)


def _bass_pitch(root_pc):
    pitch = 24 + root_pc
    while pitch < 33:
        pitch += 12
    return pitch


def _bass_bar(notes, rng, g, kind, energy, t0, root_pc, design, degree):
    root = _bass_pitch(root_pc)
    fifth = _bass_pitch(theory.degree_pitch(design.tonic, design.scale, degree + 4, 0) % 12)
    vel = int(80 + 25 * energy)
    feel = g.feel
    if kind == "intro" and feel not in ("house",):
        if kind == "intro":
            return
    if kind == "outro" or feel in ("ambient", "cinematic"):
        notes.append(Note(t0, BAR - STEP, root, vel))
        return
    if feel == "trap":
        hits = rng.choice([[0, 11], [0, 3, 11], [0, 7, 11, 14], [0, 10]])
        for i, st in enumerate(hits):
            end = hits[i + 1] if i + 1 < len(hits) else 16
            notes.append(Note(t0 + st * STEP, (end - st) * STEP - STEP // 4, root, vel))
    elif feel == "house":
        for st in (2, 6, 10, 14):
            notes.append(Note(t0 + st * STEP, STEP + STEP // 2, root, vel))
    elif feel in ("boom_bap", "lofi"):
        notes.append(Note(t0, 6 * STEP, root, vel))
        second = rng.choice([7, 10])
        notes.append(Note(t0 + _swing(second * STEP, g.swing, g.hihat_density), 3 * STEP,
                          rng.choice([root, fifth, root + 12 if root + 12 <= 52 else root]), vel - 10))
    elif feel == "afro":
        for st, p in zip((0, 3, 6, 10, 12), (root, root, fifth, root, fifth)):
            notes.append(Note(t0 + st * STEP, STEP * 2, p, vel - (0 if st == 0 else 12)))
    elif feel == "rock":
        for st in range(0, 16, 2):
            notes.append(Note(t0 + st * STEP, STEP * 2 - STEP // 4, root, vel - (0 if st % 4 == 0 else 10)))
    else:
        for st, p in zip((0, 4, 8, 12), (root, root, fifth, root)):
            notes.append(Note(t0 + st * STEP, STEP * 3, p, vel - (0 if st == 0 else 8)))


def _keys_bar(notes, rng, g, kind, energy, t0, voicing):
    vel = int(62 + 24 * energy)
    feel = g.feel
    if kind in ("intro", "outro") or feel in ("trap", "ambient", "cinematic"):
        hits = [(0, 16)] if kind != "outro" or feel != "trap" else [(0, 8)]
    elif feel == "house":
        hits = [(0, 2), (3, 2), (6, 2), (10, 2)]
    elif feel in ("boom_bap", "lofi"):
        hits = rng.choice([[(0, 6), (6, 4), (10, 6)], [(0, 8), (10, 6)], [(0, 3), (3, 5), (10, 6)]])
    elif feel == "afro":
        hits = [(2, 2), (6, 2), (10, 2), (14, 2)]
    elif feel == "rock":
        hits = [(0, 4), (4, 4), (8, 4), (12, 4)]
    else:
        hits = [(0, 8), (8, 8)]
    strum = 6 if feel == "lofi" else 0
    for st, length in hits:
        tick = t0 + _swing(st * STEP, g.swing, g.hihat_density)
        end = min(tick + length * STEP, t0 + BAR) - STEP // 4  # swing must not push a chord into the next bar
        for i, p in enumerate(voicing):
            notes.append(Note(tick + i * strum, max(STEP // 4, end - tick - i * strum), p,
                              max(1, vel - 4 * i + rng.randint(-4, 4))))


def _motif(rng, kind):
    """One bar of melody as (step, length in steps, degree offset from the chord root)."""
    density = 6 if kind == "chorus" else 4
    candidates = [0, 2, 3, 4, 6, 7, 8, 10, 11, 12, 14]
    onsets = sorted(set([0] + rng.sample(candidates[1:], density - 1)))
    motif = []
    offset = rng.choice([0, 2, 4])
    for i, st in enumerate(onsets):
        nxt = onsets[i + 1] if i + 1 < len(onsets) else 16
        length = max(1, min(nxt - st, rng.choice([1, 2, 2, 3, 4])))
        if st in (0, 8):
            offset = min([0, 2, 4, 7], key=lambda d: abs(d - offset))
        else:
            offset += rng.choice([-2, -1, -1, 1, 1, 2])
            offset = max(-3, min(9, offset))
        motif.append((st, length, offset))
    return motif


def _lead_bar(notes, motif, t0, design, degree, energy, section_end):
    vel = int(78 + 26 * energy)
    for i, (st, length, offset) in enumerate(motif):
        pitch = theory.degree_pitch(design.tonic, design.scale, degree + offset, 5)
        while pitch > 86:
            pitch -= 12
        while pitch < 62:
            pitch += 12
        if section_end and i == len(motif) - 1:
            length = 16 - st
        notes.append(Note(t0 + st * STEP, length * STEP - STEP // 4, pitch, vel))


def reroll(song, fresh, start_bar, end_bar, track_names, track_places=()):
    """Replace the notes of bars [start_bar, end_bar) (0-based) in the named tracks with those of a fresh song.

    track_places, when given, picks the tracks by their place in the song instead, so that one of two
    tracks with the same name can be chosen."""
    lo, hi = start_bar * song.bar_ticks, end_bar * song.bar_ticks
    wanted = {n.strip().lower() for n in track_names if n and n.strip()}
    places = set(track_places)
    fresh_by_name = {t.name.lower(): t for t in fresh.tracks}
    changed = 0
    touched = []
    for place, track in enumerate(song.tracks):
        name = track.name.lower()
        if places:
            if place not in places:
                continue
        elif wanted and name not in wanted and track.role not in wanted:
            continue
        source = fresh.tracks[place] if places and place < len(fresh.tracks) else fresh_by_name.get(name)
        if source is None:
            continue
        kept = [n for n in track.notes if not lo <= n.start < hi]
        removed = len(track.notes) - len(kept)
        added = [Note(n.start, min(n.length, hi - n.start), n.pitch, n.velocity)
                 for n in source.notes if lo <= n.start < hi]
        old = {(n.start, n.pitch) for n in track.notes if lo <= n.start < hi}
        new = {(n.start, n.pitch) for n in added}
        changed += len(old ^ new) if (removed or added) else 0
        first_new = {}
        for n in added:
            first_new.setdefault(n.pitch, n.start)
        for n in kept:
            if n.start < lo and n.pitch in first_new and n.start + n.length > first_new[n.pitch]:
                n.length = first_new[n.pitch] - n.start  # a held note must end before the re-rolled one starts
        track.notes = sorted(kept + added, key=lambda n: (n.start, n.pitch))
        touched.append(track.name)
    return changed, touched
