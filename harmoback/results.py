"""The records a generation leaves behind: the result message, the render report and project_metadata.json."""
import json
import os

from . import genres, render, theory
from .jsonutil import dumps

DATAGRAM_BUDGET = 60000


def fit_result(result):
    """A result must fit one datagram; drop the bulkiest optional detail until it does."""
    if len(dumps(result).encode("utf-8")) <= DATAGRAM_BUDGET:
        return result
    slim = dict(result)
    for key in ("instrument_patches", "takes", "track_programs", "sections"):
        slim[key] = []
        if len(dumps(slim).encode("utf-8")) <= DATAGRAM_BUDGET:
            break
    return slim


def write_json(path, obj):
    tmp = path + ".tmp"
    try:
        with open(tmp, "w", encoding="utf-8") as fh:
            json.dump(obj, fh, ensure_ascii=False, indent=2)
        os.replace(tmp, path)
    except BaseException:
        try:
            os.remove(tmp)
        except OSError:
            pass
        raise


def track_programs(song, genre):
    out = []
    for t in song.tracks:
        drums = t.channel == 9
        out.append({"track_name": t.name,
                    "gm_program_names": [genres.DRUM_KIT_NAME if drums else genres.GM_NAMES.get(t.program, "Program %d" % t.program)],
                    "gm_program": t.program, "channel": t.channel,
                    "patch_family": "drums" if drums else t.role, "source_quality": "standin"})
    return out


_PATCH_ROLE = {"drums": "drums", "bass": "bass", "keys": "chords", "lead": "melody", "pad": "pad"}
_VOICE = {"bass": ("sine", 5, 300, 0.7, 80, 900), "keys": ("triangle", 4, 600, 0.4, 150, 4000),
          "lead": ("square", 10, 200, 0.8, 100, 5000), "pad": ("saw", 250, 800, 0.8, 500, 2500)}


def instrument_patches(song):
    patches = []
    for t in song.tracks:
        patch = {"track_role": _PATCH_ROLE.get(t.role, t.role), "track_name": t.name,
                 "display_name": genres.DRUM_KIT_NAME if t.channel == 9 else genres.GM_NAMES.get(t.program, t.name),
                 "patch_profile": {"family": "drums" if t.channel == 9 else t.role}, "gm_program": t.program}
        if t.role in _VOICE:
            algo, a, d, s, r, cutoff = _VOICE[t.role]
            patch["synthesis_voice"] = {"oscillators": [{"algorithm": algo}],
                                        "amp_envelope": {"attack_ms": a, "decay_ms": d, "sustain_level": s, "release_ms": r},
                                        "filter": {"mode": "lowpass", "cutoff_hz": cutoff}}
        patches.append(patch)
    return patches


_USED_CATEGORY = {"bass": "bass", "keys": "keys", "lead": "synth", "pad": "pad"}


def instruments_used(song, soundfont):
    """The SoundFont the song was written for, once per category of its pitched tracks."""
    if not soundfont:
        return []
    name = os.path.splitext(os.path.basename(soundfont))[0]
    used, seen = [], set()
    for t in song.tracks:
        category = _USED_CATEGORY.get(t.role)
        if t.channel == 9 or not category or category in seen:
            continue
        seen.add(category)
        used.append({"category": category, "path": soundfont, "name": name, "match_type": "soundfont"})
    return used


def build_result(task, design, song, sections, midi_path, audio_path, renderer, stages, stems, diag, planner="",
                 soundfont=""):
    duration = song.seconds()
    key = theory.key_name(design.tonic, design.scale)
    return {
        "request_id": task.request_id, "task_id": task.task_id, "success": True,
        "midi_path": midi_path, "audio_path": audio_path, "render_report_path": "", "renderer_path": renderer,
        "pipeline_stages": stages, "track_programs": track_programs(song, design.genre),
        "stems_path": stems, "mpc_path": "",
        "metadata": {"bpm": design.bpm, "key": key, "scale": design.scale, "genre": design.genre.id, "seed": design.seed,
                     "bars": design.bars, "orchestral_stage_preset": "", "orchestral_stage_preset_resolved": "",
                     "planner_provider": planner},
        "sections": [s.to_json() for s in sections],
        "duration": round(duration, 3), "samples_generated": int(round(duration * render.SAMPLE_RATE)),
        "instruments_used": instruments_used(song, soundfont), "instrument_patches": instrument_patches(song),
        "verifier_diagnostic": diag, "takes": [], "error_code": 0, "error_message": "",
        "audio_audit": {"passed": diag["hard_gate_passed"], "genre_match_score": diag["composite_reward"],
                        "issue_count": len(diag["faults"]), "correction_count": 0},
    }


def render_report(design, sections, result):
    return {
        "prompt": design.prompt, "genre": design.genre.id, "genre_normalized": design.genre.id,
        "key": theory.key_name(design.tonic, design.scale), "scale": design.scale, "bpm": design.bpm, "bars": design.bars,
        "seed": design.seed,
        "outputs": {"audio": result["audio_path"], "midi": result["midi_path"], "stems": result["stems_path"]},
        "renderer_path": result["renderer_path"], "instruments_used": result["instruments_used"],
        "instrument_patches": result["instrument_patches"], "track_programs": result["track_programs"],
        "track_realization_statuses": result["track_programs"], "pipeline_stages": result["pipeline_stages"],
        "audio_analysis": {"passed": result["verifier_diagnostic"]["hard_gate_passed"],
                           "genre_match_score": result["verifier_diagnostic"]["composite_reward"]},
        "orchestral_stage_preset_resolved": "",
        "prompt_meta": {"genre": design.genre.id, "bpm": design.bpm, "key": theory.key_name(design.tonic, design.scale)},
        "sections": [s.to_json() for s in sections],
        "score_plan": {"sections": [s.to_json() for s in sections]},
        "verifier_diagnostic": result["verifier_diagnostic"],
    }


def update_project_metadata(out_dir, design, sections, result):
    path = os.path.join(out_dir, "project_metadata.json")
    history = []
    try:
        with open(path, encoding="utf-8") as fh:
            old = json.load(fh)
        if isinstance(old, dict) and isinstance(old.get("history"), list):
            history = old["history"]
    except (OSError, ValueError):
        pass
    section_list = [s.to_json() for s in sections]
    entry = {
        "prompt": design.prompt,
        "parsed": {"genre": design.genre.id, "bpm": design.bpm, "key": theory.key_name(design.tonic, design.scale),
                   "scale": design.scale},
        "outputs": {"midi": result["midi_path"], "audio": result["audio_path"], "renderer_path": result["renderer_path"],
                    "instruments_used": result["instruments_used"], "instrument_patches": result["instrument_patches"],
                    "orchestral_stage_preset_resolved": "", "sections": section_list},
        "sections": section_list,
        "score_plan": {"sections": section_list},
    }
    history = (history + [entry])[-50:]
    write_json(path, {"current": entry, "history": history})
