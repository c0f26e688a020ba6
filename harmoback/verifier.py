"""Simple real checks of a generated song: notes in key, drums present, length as asked."""
import os
import wave

from . import theory

SCHEMA = "orvane_diag_v1"


def verify(song, spec, audio_path=""):
    faults = []
    scores = []
    allowed = theory.scale_pitch_classes(spec.tonic, spec.scale)
    pitched = [(n, t) for t in song.tracks if t.channel != 9 for n in t.notes]
    outside = [n for n, _ in pitched if n.pitch % 12 not in allowed]
    in_key = 1.0 - len(outside) / len(pitched) if pitched else 0.0
    scores.append(in_key)
    if in_key < 0.95:
        bars = sorted({n.start // song.bar_ticks + 1 for n in outside})
        faults.append(_fault("notes_in_key", "%d notes outside %s" % (len(outside), theory.key_name(spec.tonic, spec.scale)),
                             bars, "harmony", "in_key_ratio"))
    drums = next((t for t in song.tracks if t.channel == 9), None)
    drum_bars = {n.start // song.bar_ticks for n in drums.notes} if drums else set()
    coverage = len(drum_bars) / song.bars if song.bars else 0.0
    scores.append(coverage)
    if coverage < 0.5:
        missing = [b + 1 for b in range(song.bars) if b not in drum_bars]
        faults.append(_fault("drums_present", "Drums play in only %d of %d bars" % (len(drum_bars), song.bars),
                             missing, "drums", "drum_bar_coverage"))
    end_tick = max((n.start + n.length for t in song.tracks for n in t.notes), default=0)
    last_bar = -(-end_tick // song.bar_ticks)
    length_ok = last_bar == song.bars
    if audio_path and os.path.isfile(audio_path):
        with wave.open(audio_path, "rb") as w:
            seconds = w.getnframes() / float(w.getframerate())
        length_ok = length_ok and song.seconds() - 0.05 <= seconds <= song.seconds() + 3.0
    scores.append(1.0 if length_ok else 0.0)
    if not length_ok:
        faults.append(_fault("length_matches", "Song ends at bar %d of %d" % (last_bar, song.bars),
                             [last_bar], "arrangement", "bars"))
    reward = round(sum(scores) / len(scores), 3)
    return {"schema_version": SCHEMA, "genre_id": spec.genre.id, "genre_pack_resolved": True,
            "hard_gate_passed": not faults, "composite_reward": reward, "faults": faults,
            "repair_hints": [f["message"] for f in faults], "verifier_version": "standin-1",
            "checks": {"in_key_ratio": round(in_key, 3), "drum_bar_coverage": round(coverage, 3),
                       "length_matches": length_ok}}


def _fault(gate, message, bars, role, metric):
    return {"gate_id": gate, "severity": "error", "message": message, "bar_indices": bars[:32],
            "track_role": role, "metric_name": metric}
