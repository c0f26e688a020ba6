"""Generation and regeneration jobs: compose, write the files, render, report progress, honour cancel."""
import json
import os
import re
import threading
import time
import uuid

from . import composer, genres, midi, render, theory, verifier
from .jsonutil import as_bool, as_float, as_int, as_text

SCHEMA_VERSION = 1
MAX_BARS = 128
DATAGRAM_BUDGET = 60000
TERMINAL = ("completed", "failed", "cancelled")


class Hooks:
    """Test hooks that bend timing and failures so the application's watchdogs can be exercised."""

    def __init__(self, delay=0.0, fail_generate="", use_fluidsynth=True):
        self.delay = delay
        self.fail_code, self.fail_message = 0, ""
        if fail_generate:
            code, _, message = fail_generate.partition(":")
            self.fail_code = as_int(code, 500) or 500
            self.fail_message = message or "Generation failed"
        self.use_fluidsynth = use_fluidsynth


class Task:
    def __init__(self, request_id, kind):
        self.task_id = uuid.uuid4().hex
        self.request_id = request_id
        self.kind = kind
        self.status = "queued"
        self.progress = {"percent": 0.0, "step": "queued", "message": "Queued"}
        self.result = None
        self.cancel = threading.Event()
        self.lock = threading.Lock()  # status changes and the cancel decision are atomic
        self.created = time.monotonic()

    def status_json(self):
        out = {"found": True, "task_id": self.task_id, "request_id": self.request_id, "status": self.status,
               "progress": dict(self.progress)}
        if self.status in ("completed", "failed") and self.result is not None:
            out["result"] = self.result
        return out


def slugify(text, limit=40):
    words = re.findall(r"[a-z0-9]+", (text or "").lower())
    slug = "_".join(words)[:limit].strip("_")
    return slug or "song"


def _short_id(request_id, task_id):
    cleaned = re.sub(r"[^0-9a-zA-Z]", "", request_id or "")
    return (cleaned or task_id)[:8].lower()


class Generator:
    def __init__(self, send, home, hooks, log=lambda *_: None):
        self.send = send
        self.home = home
        self.hooks = hooks
        self.log = log
        self.tasks = {}
        self.lock = threading.Lock()
        self.takes = {}  # take_id -> {"track", "midi_path", ...}
        self.selected_takes = {}

    # ---- request entry points (called from the receive thread; must return at once) ----

    def start_generate(self, req):
        return self._start(req, "generate")

    def start_regenerate(self, req):
        return self._start(req, "regenerate")

    def _start(self, req, kind):
        request_id = as_text(req.get("request_id"))
        task = Task(request_id, kind)
        with self.lock:
            self._forget_old()
            self.tasks[task.task_id] = task
        started = "generation_started" if kind == "generate" else "regeneration_started"
        self.send("/status", {"status": started, "request_id": request_id, "task_id": task.task_id})
        version = as_int(req.get("schema_version"), 0)
        if version != SCHEMA_VERSION:
            self.send("/status", {"status": "schema_version_warning", "client_version": version,
                                  "server_version": SCHEMA_VERSION,
                                  "message": "Client schema version %d differs from server version %d; continuing"
                                             % (version, SCHEMA_VERSION)})
        worker = threading.Thread(target=self._run, args=(task, req), name="gen-" + task.task_id[:8], daemon=True)
        worker.start()
        return task

    def cancel_running(self):
        """Cancel every job that has not finished; the app's cancel names no request."""
        with self.lock:
            active = [t for t in self.tasks.values() if t.status not in TERMINAL]
        cancelled = []
        for task in active:
            with task.lock:
                if task.status in TERMINAL:
                    continue
                task.cancel.set()
                task.status = "cancelled"
                task.progress = {"percent": task.progress.get("percent", 0.0), "step": "cancelled",
                                 "message": "Cancelled"}
            cancelled.append(task)
            self.send("/status", {"status": "cancelled", "request_id": task.request_id, "task_id": task.task_id})
        return cancelled

    def get_status(self, task_id):
        with self.lock:
            task = self.tasks.get(task_id)
        return task.status_json() if task else {"found": False}

    def _forget_old(self):
        finished = [t for t in self.tasks.values() if t.status in TERMINAL]
        for t in sorted(finished, key=lambda t: t.created)[:-64]:
            del self.tasks[t.task_id]

    # ---- the worker ----

    def _progress(self, task, step, percent, message):
        with task.lock:
            if task.cancel.is_set():
                raise render.Cancelled()
            task.status = "running"
            task.progress = {"percent": round(percent, 3), "step": step, "message": message}
        self.send("/progress", {"request_id": task.request_id, "step": step, "percent": round(percent, 3),
                                "message": message})

    def _wait_hook_delay(self, task, start_pct, end_pct):
        if self.hooks.delay <= 0:
            return
        deadline = time.monotonic() + self.hooks.delay
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return
            done = 1.0 - left / self.hooks.delay
            self._progress(task, "rendering", start_pct + (end_pct - start_pct) * done, "Rendering arrangement")
            if task.cancel.wait(min(1.0, left)):
                raise render.Cancelled()

    def _run(self, task, req):
        written = []
        try:
            if task.kind == "generate":
                result = self._generate(task, req, written)
            else:
                result = self._regenerate(task, req, written)
            with task.lock:
                if task.cancel.is_set():
                    raise render.Cancelled()
                task.result = result
                task.status = "completed"
                task.progress = {"percent": 1.0, "step": "complete", "message": "Done"}
            self.send("/complete" if task.kind == "generate" else "/regenerate_complete", fit_result(result))
        except render.Cancelled:
            for path in written:
                try:
                    os.remove(path)
                except OSError:
                    pass
        except _JobFailed as exc:
            self._fail(task, exc.code, str(exc), exc.recoverable)
        except Exception as exc:  # a bug must still end the job in the app
            self.log("generation %s crashed: %r" % (task.task_id, exc))
            self._fail(task, 500, "Internal error in generation: %s" % exc.__class__.__name__, True)

    def _fail(self, task, code, message, recoverable):
        with task.lock:
            if task.cancel.is_set():
                return
            task.status = "failed"
            task.result = {"request_id": task.request_id, "task_id": task.task_id, "success": False,
                           "error_code": code, "error_message": message}
        self.send("/error", {"request_id": task.request_id, "code": code, "message": message,
                             "recoverable": recoverable})

    def _spec_from(self, req, options):
        prompt = as_text(req.get("prompt") or options.get("prompt"))
        genre_text = as_text(req.get("genre") or options.get("genre"))
        mix = req.get("genre_mix") or options.get("genre_mix")
        if genre_text.strip().lower() in ("", "auto") and isinstance(mix, dict) and as_text(mix.get("base_genre")).strip():
            genre_text = as_text(mix["base_genre"])
        genre = genres.resolve_genre(genre_text, prompt)
        bpm = as_int(req.get("bpm") or options.get("bpm"), 0)
        bpm = genre.default_bpm if bpm <= 0 else max(40, min(240, bpm))
        default_tonic, default_scale = theory.parse_key(genre.default_key)
        key_text = as_text(req.get("key") or options.get("key"))
        mode = as_text(req.get("mode") or options.get("mode"))
        if key_text.strip():
            tonic, scale = theory.parse_key(key_text, mode or None, (default_tonic, default_scale))
        else:
            tonic, scale = default_tonic, theory.normalise_mode(mode) or default_scale
        bars = as_int(req.get("bars"), 8)
        duration = as_float(req.get("duration_seconds") or options.get("duration_seconds"), 0.0)
        if duration > 0 and as_bool(req.get("explicit_duration") or options.get("explicit_duration")):
            bars = int(round(duration * bpm / 240.0))
        bars = max(1, min(MAX_BARS, bars if bars > 0 else 8))
        requested_sections = options.get("sections") or req.get("sections")
        plan = req.get("score_plan") or options.get("score_plan")
        if not requested_sections and isinstance(plan, dict):
            requested_sections = plan.get("sections")
        sections = composer.plan_sections(bars, requested_sections if isinstance(requested_sections, list) else None)
        bars = max(bars, sections[-1].end_bar)
        seed_value = req.get("seed", options.get("seed"))
        seed = as_int(seed_value, 0) if seed_value is not None else \
            composer.derive_seed(prompt, genre.id, bpm, tonic, scale, bars)
        return composer.Spec(prompt, genre, bpm, tonic, scale, bars, seed, sections)

    def _output_dir(self, value):
        out = as_text(value).strip()
        if not out:
            out = os.path.join(self.home, ".orvane", "generations")
        out = os.path.abspath(os.path.expanduser(out))
        try:
            os.makedirs(out, exist_ok=True)
        except OSError as exc:
            raise _JobFailed(400, "Cannot create output folder %s: %s" % (out, exc.strerror), True)
        return out

    def _generate(self, task, req, written):
        options = req.get("options") if isinstance(req.get("options"), dict) else {}
        self._progress(task, "planning", 0.05, "Planning arrangement")
        spec = self._spec_from(req, options)
        out_dir = self._output_dir(req.get("output_dir"))
        if self.hooks.fail_code:
            raise _JobFailed(self.hooks.fail_code, self.hooks.fail_message, True)
        song, sections, chords = composer.compose(spec)
        self._progress(task, "planning", 0.2, "Composed %d bars of %s in %s" % (
            spec.bars, spec.genre.display_name, theory.key_name(spec.tonic, spec.scale)))
        base = "%s_%s" % (slugify(spec.prompt), _short_id(task.request_id, task.task_id))
        return self._write_outputs(task, req, spec, song, sections, out_dir, base, written, options)

    def _write_outputs(self, task, req, spec, song, sections, out_dir, base, written, options, extra=None):
        midi_path = os.path.join(out_dir, base + ".mid")
        midi.write_smf(song, midi_path)
        written.append(midi_path)
        self._wait_hook_delay(task, 0.25, 0.6)
        render_audio = as_bool(req.get("render_audio", options.get("render_audio", True)), True)
        audio_path = ""
        renderer = "none"
        stages = {"compose": "ok", "render": "skipped", "master": "skipped"}
        if render_audio:
            self._progress(task, "rendering", 0.65, "Rendering audio")
            audio_path = os.path.join(out_dir, base + "_master.wav")
            written.append(audio_path)
            soundfont = as_text(req.get("soundfont") or options.get("soundfont"))
            with _Heartbeat(self, task, "rendering", 0.7, "Rendering audio"):
                renderer = render.render_song(song, audio_path, soundfont, self.hooks.use_fluidsynth,
                                              task.cancel.is_set, midi_path)
            stages["render"] = "ok"
            self._progress(task, "mastering", 0.9, "Mastering to -1 dBFS")
            stages["master"] = "ok"
        stems = []
        if as_bool(req.get("export_stems")) and render_audio:
            for track in song.tracks:
                if task.cancel.is_set():
                    raise render.Cancelled()
                solo = midi.Song(song.bpm, song.key_tonic, song.minor, song.bars, [track])
                stem_path = os.path.join(out_dir, "%s_stem_%s.wav" % (base, track.name.lower()))
                written.append(stem_path)
                render.write_wav(stem_path, render.normalise16(render.render_frames(solo, task.cancel.is_set)))
                stems.append(stem_path)
        diag = verifier.verify(song, spec, audio_path)
        result = build_result(task, spec, song, sections, midi_path, audio_path, renderer, stages, stems, diag,
                              as_text(req.get("planner_provider")))
        report_path = os.path.join(out_dir, base + "_render_report.json")
        result["render_report_path"] = report_path
        takes = self._make_takes(req, spec, song, out_dir, base, written)
        result["takes"] = takes
        if extra:
            result.update(extra)
        _write_json(report_path, render_report(spec, sections, result))
        written.append(report_path)
        update_project_metadata(out_dir, spec, sections, result)
        if takes:
            grouped = {}
            for take in takes:
                grouped.setdefault(take["track"], []).append(take)
            self.send("/takes/available", {"tracks": grouped})
        return result

    def _make_takes(self, req, spec, song, out_dir, base, written):
        count = max(1, min(8, as_int(req.get("num_takes"), 1)))
        if count <= 1:
            return []
        takes = []
        for track in song.tracks:
            if track.role not in ("bass", "keys", "lead"):
                continue
            for n in range(1, count + 1):
                seed = spec.seed if n == 1 else composer.derive_seed(spec.seed, "take", track.role, n)
                if n == 1:
                    notes = track.notes
                else:
                    variant = composer.Spec(spec.prompt, spec.genre, spec.bpm, spec.tonic, spec.scale, spec.bars,
                                            seed, spec.sections)
                    alt, _, _ = composer.compose(variant)
                    notes = next(t.notes for t in alt.tracks if t.name == track.name)
                take_id = "%s_%s_take%d" % (base, track.role, n)
                path = os.path.join(out_dir, take_id + ".mid")
                single = midi.Song(song.bpm, song.key_tonic, song.minor, song.bars,
                                   [midi.Track(track.name, track.channel, track.program, track.role, list(notes))])
                midi.write_smf(single, path)
                written.append(path)
                take = {"take_id": take_id, "track": track.name, "seed": seed,
                        "variation_type": "original" if n == 1 else "reroll", "midi_path": path}
                self.takes[take_id] = dict(take, bpm=spec.bpm)
                takes.append(take)
        return takes

    def _regenerate(self, task, req, written):
        options = req.get("options") if isinstance(req.get("options"), dict) else {}
        self._progress(task, "planning", 0.05, "Planning bar-range regeneration")
        start_bar = max(0, as_int(req.get("start_bar"), 0))
        end_bar = as_int(req.get("end_bar"), start_bar + 4)
        if end_bar <= start_bar:
            raise _JobFailed(400, "end_bar must be greater than start_bar", True)
        source = as_text(options.get("source_midi")).strip()
        merged = dict(options)
        merged["prompt"] = _clean_prompt(as_text(req.get("prompt")))
        spec = self._spec_from({"prompt": merged["prompt"], "schema_version": 1}, merged)
        if source:
            if not os.path.isfile(source):
                raise _JobFailed(404, "Source MIDI not found: %s" % source, True)
            try:
                parsed = midi.read_smf(source)
            except (OSError, midi.MidiError) as exc:
                raise _JobFailed(415, "Source MIDI cannot be read: %s" % exc, True)
            song = midi.song_from_smf(parsed, None, spec.tonic, spec.scale in theory.MINOR_LIKE)
            if not as_int(options.get("bpm"), 0):
                spec.bpm = song.bpm
            song.bpm = spec.bpm
            if parsed.get("key_sig") and not as_text(options.get("key")).strip():
                spec.tonic, spec.scale = _key_from_signature(*parsed["key_sig"])
            spec.bars = max(song.bars, end_bar)
            song.bars = spec.bars
            spec.sections = composer.plan_sections(spec.bars)
            out_dir = self._output_dir(options.get("output_dir") or os.path.dirname(source))
            stem = os.path.splitext(os.path.basename(source))[0]
        else:
            spec.bars = max(spec.bars, end_bar)
            spec.sections = composer.plan_sections(spec.bars)
            song, _, _ = composer.compose(spec)
            out_dir = self._output_dir(options.get("output_dir"))
            stem = slugify(spec.prompt)
        stem = re.sub(r"_regen_[0-9a-f]{8}$", "", stem)
        fresh_seed = composer.derive_seed(spec.seed, "regen", task.task_id)
        fresh_spec = composer.Spec(spec.prompt, spec.genre, spec.bpm, spec.tonic, spec.scale, spec.bars, fresh_seed,
                                   spec.sections)
        fresh, _, _ = composer.compose(fresh_spec)
        tracks = [as_text(t) for t in req.get("tracks", []) if as_text(t).strip()] \
            if isinstance(req.get("tracks"), list) else []
        changed, touched = composer.reroll(song, fresh, start_bar, end_bar, tracks)
        self._progress(task, "planning", 0.2, "Re-rolled bars %d-%d" % (start_bar + 1, end_bar))
        base = "%s_regen_%s" % (stem, task.task_id[:8])
        extra = {"is_regeneration": True, "regenerated_bars": [start_bar + 1, end_bar],
                 "regenerated_tracks": tracks or touched, "changed_note_count": changed}
        return self._write_outputs(task, {"render_audio": options.get("render_audio", True),
                                          "soundfont": options.get("soundfont", "")},
                                   spec, song, spec.sections, out_dir, base, written, options, extra)


class _Heartbeat:
    """Keeps progress flowing during a long render so the app's silence watchdog never fires."""

    def __init__(self, generator, task, step, percent, message, every=2.0):
        self.args = (generator, task, step, percent, message, every)
        self.done = threading.Event()

    def __enter__(self):
        threading.Thread(target=self._run, daemon=True).start()
        return self

    def __exit__(self, *exc):
        self.done.set()
        return False

    def _run(self):
        generator, task, step, percent, message, every = self.args
        while not self.done.wait(every):
            try:
                generator._progress(task, step, percent, message)
            except render.Cancelled:
                return


def fit_result(result):
    """A result must fit one datagram; drop the bulkiest optional detail until it does."""
    from .jsonutil import dumps
    if len(dumps(result).encode("utf-8")) <= DATAGRAM_BUDGET:
        return result
    slim = dict(result)
    for key in ("instrument_patches", "takes", "track_programs", "sections"):
        slim[key] = []
        if len(dumps(slim).encode("utf-8")) <= DATAGRAM_BUDGET:
            break
    return slim


class _JobFailed(Exception):
    def __init__(self, code, message, recoverable):
        super().__init__(message)
        self.code = code
        self.recoverable = recoverable


def _clean_prompt(prompt):
    for marker in (" | Critique repair: ", " negative prompt: "):
        if marker in prompt:
            prompt = prompt.split(marker, 1)[0]
    return prompt.strip()


_SF_TO_MAJOR = {0: 0, 1: 7, 2: 2, 3: 9, 4: 4, 5: 11, 6: 6, 7: 1, -1: 5, -2: 10, -3: 3, -4: 8, -5: 1, -6: 6, -7: 11}


def _key_from_signature(sf, minor):
    major = _SF_TO_MAJOR.get(sf, 0)
    return ((major - 3) % 12, "minor") if minor else (major, "major")


def _write_json(path, obj):
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as fh:
        json.dump(obj, fh, ensure_ascii=False, indent=2)
    os.replace(tmp, path)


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


def build_result(task, spec, song, sections, midi_path, audio_path, renderer, stages, stems, diag, planner=""):
    duration = song.seconds()
    key = theory.key_name(spec.tonic, spec.scale)
    return {
        "request_id": task.request_id, "task_id": task.task_id, "success": True,
        "midi_path": midi_path, "audio_path": audio_path, "render_report_path": "", "renderer_path": renderer,
        "pipeline_stages": stages, "track_programs": track_programs(song, spec.genre),
        "stems_path": stems, "mpc_path": "",
        "metadata": {"bpm": spec.bpm, "key": key, "scale": spec.scale, "genre": spec.genre.id, "seed": spec.seed,
                     "bars": spec.bars, "orchestral_stage_preset": "", "orchestral_stage_preset_resolved": "",
                     "planner_provider": planner},
        "sections": [s.to_json() for s in sections],
        "duration": round(duration, 3), "samples_generated": int(round(duration * render.SAMPLE_RATE)),
        "instruments_used": [], "instrument_patches": instrument_patches(song),
        "verifier_diagnostic": diag, "takes": [], "error_code": 0, "error_message": "",
    }


def render_report(spec, sections, result):
    return {
        "prompt": spec.prompt, "genre": spec.genre.id, "genre_normalized": spec.genre.id,
        "key": theory.key_name(spec.tonic, spec.scale), "scale": spec.scale, "bpm": spec.bpm, "bars": spec.bars,
        "seed": spec.seed,
        "outputs": {"audio": result["audio_path"], "midi": result["midi_path"], "stems": result["stems_path"]},
        "renderer_path": result["renderer_path"], "instruments_used": result["instruments_used"],
        "instrument_patches": result["instrument_patches"], "track_programs": result["track_programs"],
        "orchestral_stage_preset_resolved": "",
        "prompt_meta": {"genre": spec.genre.id, "bpm": spec.bpm, "key": theory.key_name(spec.tonic, spec.scale)},
        "sections": [s.to_json() for s in sections],
        "score_plan": {"sections": [s.to_json() for s in sections]},
        "verifier_diagnostic": result["verifier_diagnostic"],
    }


def update_project_metadata(out_dir, spec, sections, result):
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
        "prompt": spec.prompt,
        "parsed": {"genre": spec.genre.id, "bpm": spec.bpm, "key": theory.key_name(spec.tonic, spec.scale),
                   "scale": spec.scale},
        "outputs": {"midi": result["midi_path"], "audio": result["audio_path"], "renderer_path": result["renderer_path"],
                    "instruments_used": result["instruments_used"], "instrument_patches": result["instrument_patches"],
                    "orchestral_stage_preset_resolved": "", "sections": section_list},
        "sections": section_list,
        "score_plan": {"sections": section_list},
    }
    history = (history + [entry])[-50:]
    _write_json(path, {"current": entry, "history": history})
