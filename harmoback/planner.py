"""The offline planner: maps plain requests onto the application's DAW tools."""
import re

TOOLS = [
    ("set_bpm", "Set tempo", "project"), ("set_key", "Set key", "project"), ("set_genre", "Set genre", "project"),
    ("set_bars", "Set length in bars", "project"), ("set_mastering_preset", "Set mastering preset", "project"),
    ("set_track_volume", "Track volume", "mixer"), ("set_track_pan", "Track pan", "mixer"),
    ("set_track_stereo_width", "Track stereo width", "mixer"), ("set_track_mute", "Mute track", "mixer"),
    ("set_track_solo", "Solo track", "mixer"), ("set_fx_enabled", "Enable or bypass FX", "fx"),
    ("set_fx_param", "Set FX parameter", "fx"), ("transpose_track_notes", "Transpose notes", "notes"),
    ("scale_track_velocity", "Scale note velocity", "notes"), ("quantize_track_notes", "Quantize notes", "notes"),
    ("sandbox_exec", "Run sandbox script", "sandbox"),
]
CATEGORY = {name: cat for name, _, cat in TOOLS}

_ROLE_WORDS = {
    "drums": ("drum", "drums", "beat", "percussion", "kit"),
    "bass": ("bass", "808", "sub"),
    "keys": ("keys", "key", "piano", "chords", "rhodes"),
    "lead": ("lead", "melody", "hook", "synth lead"),
    "pad": ("pad", "pads", "strings"),
}
_NUM = r"(-?\d+(?:\.\d+)?)"
_WORD_NUMBERS = {"one": 1, "two": 2, "three": 3, "four": 4, "five": 5, "six": 6, "seven": 7, "eight": 8,
                 "nine": 9, "ten": 10, "eleven": 11, "twelve": 12, "an octave": 12, "a semitone": 1, "a fifth": 7}


class Plan:
    def __init__(self):
        self.actions = []
        self.notes = []
        self.bpm = 0
        self.bars = 0
        self.key = ""

    def add(self, tool, params, summary, target=""):
        self.actions.append({"action_id": "a%d" % (len(self.actions) + 1), "tool_name": tool,
                             "category": CATEGORY.get(tool, "project"), "target": target, "summary": summary,
                             "params": params})


def _tracks(session_context):
    ctx = session_context if isinstance(session_context, dict) else {}
    daw = ctx.get("daw_state") if isinstance(ctx.get("daw_state"), dict) else {}
    tracks = []
    if isinstance(daw.get("tracks"), list):
        for pos, t in enumerate(daw["tracks"]):
            if isinstance(t, dict) and str(t.get("name", "")).strip():
                try:
                    index = int(t.get("index", pos))
                except (TypeError, ValueError):
                    index = pos
                tracks.append({"index": index, "name": str(t["name"]).strip(),
                               "audio": t.get("track_type") == "audio", "notes": int(t.get("note_count", 0) or 0)})
    if not tracks and isinstance(ctx.get("tracks"), list):
        for pos, name in enumerate(ctx["tracks"]):
            if str(name).strip():
                tracks.append({"index": pos, "name": str(name).strip(), "audio": False, "notes": 1})
    return tracks, daw


def find_track(clause, tracks):
    """The track named in the clause: an exact track name first, then a role word."""
    best = None
    for t in sorted(tracks, key=lambda t: -len(t["name"])):
        if re.search(r"\b%s\b" % re.escape(t["name"].lower()), clause):
            best = t
            break
    if best:
        return best
    m = re.search(r"\btrack\s+(\d{1,3})\b", clause)
    if m:
        number = int(m.group(1))
        for t in tracks:
            if t["index"] == number - 1:
                return t
        # A track the project does not have is passed on by the words the user used, as a model
        # would; the app refuses it and says why.
        return {"index": None, "ref": "Track %d" % number, "name": "Track %d" % number, "audio": False, "notes": 0}
    for role, words in _ROLE_WORDS.items():
        if any(re.search(r"\b%s\b" % re.escape(w), clause) for w in words):
            for t in tracks:
                name = t["name"].lower()
                if role in name or any(w in name for w in words):
                    return t
    return None


def _number(text):
    m = re.search(_NUM, text)
    if m:
        return float(m.group(1))
    for word, value in _WORD_NUMBERS.items():
        if re.search(r"\b%s\b" % word, text):
            return float(value)
    return None


def _fmt(value):
    return str(int(value)) if float(value).is_integer() else ("%g" % value)


def _track_params(track, **params):
    out = {"track": track["index"] if track["index"] is not None else track["ref"]}
    out.update(params)
    return out


def plan_message(message, session_context, disabled_tools=()):
    text = (message or "").lower()
    tracks, daw = _tracks(session_context)
    plan = Plan()
    clauses = [c.strip() for c in re.split(r"\band then\b|\bthen\b|\band\b|[;,]", text) if c.strip()]
    last_track = None
    for clause in clauses:
        before = len(plan.actions)
        track = find_track(clause, tracks)
        _plan_clause(clause, track or last_track, tracks, daw, plan)
        if track:
            last_track = track
        if len(plan.actions) == before:
            continue
    skipped = [a for a in plan.actions if a["tool_name"] in disabled_tools]
    if skipped:
        plan.actions = [a for a in plan.actions if a["tool_name"] not in disabled_tools]
        for i, a in enumerate(plan.actions):
            a["action_id"] = "a%d" % (i + 1)
        plan.notes.append("Skipped %s: disabled in Tools settings" % ", ".join(sorted({a["tool_name"] for a in skipped})))
    return plan


def _plan_clause(c, track, tracks, daw, plan):
    m = re.search(r"(?:tempo|bpm)\s*(?:to|at|of|=)?\s*(\d{2,3})\b", c) or re.search(r"\b(\d{2,3})\s*bpm\b", c)
    if m:
        bpm = int(m.group(1))
        plan.bpm = bpm
        plan.add("set_bpm", {"bpm": bpm}, "Set tempo to %d BPM" % bpm)
        return
    m = re.search(r"\bin\s+([a-g])\s*(#|sharp|b|flat)?\s+(major|minor)\b", c)
    if m:
        acc = {"#": "#", "sharp": "#", "b": "b", "flat": "b"}.get(m.group(2) or "", "")
        key = "%s%s %s" % (m.group(1).upper(), acc, m.group(3))
        plan.key = key
        plan.add("set_key", {"key": key}, "Set key to %s" % key)
        return
    m = re.search(r"\b(\d{1,3})\s*bars?\b", c)
    if m:
        bars = int(m.group(1))
        plan.bars = bars
        plan.add("set_bars", {"bars": bars}, "Set length to %d bars" % bars)
        return
    m = re.search(r"\bmastering(?:\s+preset)?\s+(?:to\s+)?([a-z][\w\- ]*)", c)
    if m:
        preset = m.group(1).strip().title()
        plan.add("set_mastering_preset", {"preset": preset}, "Set mastering preset to %s" % preset)
        return
    m = re.search(r"\bset\s+(?:the\s+)?([\w ]+?)\s+of\s+(?:the\s+)?([\w ]+?)\s+on\s+(?:the\s+)?([\w ]+?)\s+to\s+" + _NUM, c)
    if m:
        param, unit, bus, value = m.group(1).strip(), m.group(2).strip(), m.group(3).strip(), float(m.group(4))
        plan.add("set_fx_param", {"bus": _bus_name(bus, daw), "fx": _unit_name(unit, bus, daw), "param": param,
                                  "value": value},
                 "Set %s of %s on %s to %s" % (param, unit, bus, _fmt(value)), _bus_name(bus, daw))
        return
    m = re.search(r"\b(bypass|disable|enable)\s+(?:the\s+)?([\w ]+?)\s+on\s+(?:the\s+)?([\w ]+)", c)
    if m:
        enabled = m.group(1) == "enable"
        unit, bus = m.group(2).strip(), m.group(3).strip()
        plan.add("set_fx_enabled", {"bus": _bus_name(bus, daw), "fx": _unit_name(unit, bus, daw), "enabled": enabled},
                 "%s %s on %s" % ("Enable" if enabled else "Bypass", unit, bus), _bus_name(bus, daw))
        return
    if track is None:
        return
    name = track["name"]
    target = "track_%d" % track["index"] if track["index"] is not None else track["ref"]
    if track["audio"] and re.search(r"\b(transpose|quanti[sz]e|softer|gentler|harder|punchier)\b", c):
        plan.notes.append("%s is an audio track, so its notes cannot be edited" % name)
        return
    if re.search(r"\bunmute\b", c):
        plan.add("set_track_mute", _track_params(track, muted=False), "Unmute %s" % name, target)
    elif re.search(r"\bmute\b", c):
        plan.add("set_track_mute", _track_params(track, muted=True), "Mute %s" % name, target)
    elif re.search(r"\bunsolo\b", c):
        plan.add("set_track_solo", _track_params(track, solo=False), "Unsolo %s" % name, target)
    elif re.search(r"\bsolo\b", c):
        plan.add("set_track_solo", _track_params(track, solo=True), "Solo %s" % name, target)
    elif re.search(r"\btranspose\b|\bpitch\b.*\b(up|down)\b", c):
        amount = _number(re.sub(r"\b(?:track|audio_track)_\d+\b|\btrack\s+\d+\b", "", c))
        if amount is None:
            plan.notes.append("Say how many semitones to transpose %s" % name)
            return
        semis = int(round(amount)) * (-1 if re.search(r"\bdown\b", c) else 1)
        plan.add("transpose_track_notes", _track_params(track, semitones=semis),
                 "Transpose %s %s %d semitone%s" % (name, "up" if semis >= 0 else "down", abs(semis),
                                                     "" if abs(semis) == 1 else "s"), target)
    elif re.search(r"\bquanti[sz]e\b", c):
        plan.add("quantize_track_notes", _track_params(track, grid_beats=0.25, strength=1),
                 "Quantize %s to 1/16 notes" % name, target)
    elif re.search(r"\bpan\b", c) and re.search(r"\b(left|right)\b", c):
        pan = -0.5 if "left" in c else 0.5
        plan.add("set_track_pan", _track_params(track, pan=pan),
                 "Pan %s %s" % (name, "left" if pan < 0 else "right"), target)
    elif re.search(r"\b(widen|wider)\b", c):
        plan.add("set_track_stereo_width", _track_params(track, width=1.5), "Widen %s" % name, target)
    elif re.search(r"\b(narrow|narrower)\b", c):
        plan.add("set_track_stereo_width", _track_params(track, width=0.5), "Narrow %s" % name, target)
    elif re.search(r"\b(softer|gentler)\b", c):
        plan.add("scale_track_velocity", _track_params(track, factor=0.8), "Play %s softer" % name, target)
    elif re.search(r"\b(harder|punchier)\b", c):
        plan.add("scale_track_velocity", _track_params(track, factor=1.2), "Play %s harder" % name, target)
    else:
        m = re.search(r"\b(up|down|louder|quieter|softer|lower|raise|boost|cut|turn up|turn down)\b", c)
        db = re.search(_NUM + r"\s*db\b", c)
        if not m and not db:
            return
        amount = abs(float(db.group(1))) if db else 3.0
        down = bool(re.search(r"\b(down|quieter|lower|cut)\b", c)) or (db is not None and db.group(1).startswith("-"))
        delta = -amount if down else amount
        plan.add("set_track_volume", _track_params(track, delta_db=delta),
                 "%s %s by %s dB" % ("Lower" if down else "Raise", name, _fmt(amount)), target)


def _bus_name(text, daw):
    buses = daw.get("fx_buses") if isinstance(daw.get("fx_buses"), list) else []
    for b in buses:
        if isinstance(b, dict) and str(b.get("bus", "")).lower() == text.lower():
            return str(b["bus"])
    return text


def _unit_name(unit, bus, daw):
    buses = daw.get("fx_buses") if isinstance(daw.get("fx_buses"), list) else []
    for b in buses:
        if not isinstance(b, dict) or str(b.get("bus", "")).lower() != bus.lower():
            continue
        for u in b.get("units") or []:
            if isinstance(u, dict) and unit.lower() in (str(u.get("type", "")).lower(),
                                                        str(u.get("display_name", "")).lower()):
                return str(u.get("type") or unit)
    return unit


HELP_TEXT = ("I couldn't map that to a DAW action. I can, for example: set the tempo to 96, mute the drums, "
             "make the bass louder, transpose the keys up 2, quantize the lead, pan the pad left, "
             "or set the length to 16 bars. I've drafted a generation prompt from your message instead.")
