"""Texts and helpers of the local planner's replies."""
import math

def tokens(text):
    return int(math.ceil(len(text or "") / 4.0))


def line_value(message, label):
    for line in message.splitlines():
        if line.startswith(label):
            return line[len(label):].strip()
    return ""


def stem_refine_reply(message, genre):
    target = line_value(message, "Target Stem:")
    role = ""
    if "(Role:" in target:
        role = target.split("(Role:", 1)[1].split(")", 1)[0].strip()
        target = target.split("(Role:", 1)[0].strip()
    role = role or target.replace("Neural", "").strip() or "lead"
    direction = line_value(message, "Producer Direction:").lower()
    lock = any(w in direction for w in ("drums+bass", "drums and bass", "drums_bass", "pocket lock"))
    song_genre = line_value(message, "Genre:") or (genre if genre != "auto" else "")
    tempo = line_value(message, "Tempo:")
    key = line_value(message, "Key/Mode:")
    context = ", ".join(x for x in (song_genre, tempo, key) if x) or "the arrangement"
    return ("The %s stem has to sit inside %s without masking the active tracks, so it stays dry, rhythmic and "
            "in a register of its own, with rests that leave room for the lead parts.\n"
            "STEM_PROMPT: %s, %s part with clear articulations and rests, dry close-mic studio recording\n"
            "STEM_MODE: %s" % (role, context, role, context, "drums_bass_only" if lock else "prompt_only"))


def directive_number(lower, marker):
    tail = lower.split(marker, 1)[1]
    digits = ""
    for ch in tail:
        if not ch.isdigit():
            break
        digits += ch
    return max(0, min(64, int(digits or "0")))


def learned_rule(message):
    for sentence in message.replace("!", ".").split("."):
        words = sentence.strip().lower().split()
        if words and ("always" in words or "never" in words):
            return sentence.strip()
    return ""


def suggest_prompt(genre, bpm, message):
    words = [w for w in message.replace("\n", " ").split() if not w.startswith("#")]
    core = " ".join(words)[:160].strip() or "a fresh idea"
    genre_text = genre.replace("_", " ") if genre and genre != "auto" else "modern"
    return "%s track%s: %s" % (genre_text, " at %d BPM" % bpm if bpm else "", core)


def apply_directives(lower, daw, genre, daw_actions):
    """Test directives in a message put every card state of the chat within reach. Returns (actions, diagnostic)."""
    verifier_diag = None
    if "#actions=" in lower:
        n = directive_number(lower, "#actions=")
        tracks = daw.get("tracks") if isinstance(daw.get("tracks"), list) else []
        daw_actions = []
        for i in range(n):
            idx = tracks[i % len(tracks)].get("index", i % len(tracks)) if tracks else 0
            daw_actions.append({"action_id": "a%d" % (i + 1), "tool_name": "set_track_volume",
                                "category": "mixer", "target": "track_%s" % idx,
                                "summary": "Lower track %s by 1 dB" % idx, "params": {"track": idx, "delta_db": -1}})
    if "#destructive" in lower:
        daw_actions.append({"action_id": "a%d" % (len(daw_actions) + 1), "tool_name": "delete_track",
                            "category": "project", "target": "track_0", "summary": "Delete track 0",
                            "params": {"track": 0}})
    if "#sandbox" in lower:
        daw_actions.append({"action_id": "a%d" % (len(daw_actions) + 1), "tool_name": "sandbox_exec",
                            "category": "sandbox", "target": "", "summary": "Run a demo script",
                            "params": {"script": "console.log('hi')", "title": "Demo", "network": "offline",
                                       "timeout_s": 5}})
    if "#verifier" in lower:
        verifier_diag = {"schema_version": "orvane_diag_v1", "genre_id": genre, "hard_gate_passed": False,
                         "composite_reward": 0.42,
                         "faults": [{"gate_id": "kick_density", "severity": "error", "message": "Kick too sparse",
                                     "bar_indices": [5, 6, 7, 8], "track_role": "drums"}],
                         "repair_hints": []}
    return daw_actions, verifier_diag
