"""Generation and regeneration jobs: compose, write the files, render, report progress, honour cancel."""
import os
import re
import threading
import time
import unicodedata
import uuid

from . import composer, genres, midi, offload, render, results, theory, verifier
from .jsonutil import as_bool, as_float, as_int, as_text

SCHEMA_VERSION = 1
MAX_BARS = 128
TERMINAL = ("completed", "failed", "cancelled")


class Hooks:
    """Test hooks that bend timing and failures so the application's watchdogs can be exercised."""

    def __init__(self, delay=0.0, fail_generate="", use_fluidsynth=True, fail_result="", schema_warning=False,
                 status_without_result=False, verifier_faults=(), answer_bpm_file="", finish_cancelled=False):
        self.delay = delay
        self.fail_code, self.fail_message = _code_and_message(fail_generate)
        self.use_fluidsynth = use_fluidsynth
        # a failure carried by the result itself ("/complete" with success false) instead of "/error"
        self.result_fail_code, self.result_fail_message = _code_and_message(fail_result)
        self.schema_warning = schema_warning
        self.status_without_result = status_without_result
        # "GATE:MESSAGE" faults every verifier report carries, failing its hard gate
        self.verifier_faults = [f.partition(":") for f in verifier_faults if f]
        # a real backend may answer at another tempo than the one asked; the test writes which
        self.answer_bpm_file = answer_bpm_file
        # a cancelled job goes on at once, quietly, and still sends its result, as one already on its way would
        self.finish_cancelled = finish_cancelled

    def answer_bpm(self):
        """The tempo the control file holds, read at each song (0: none)."""
        if not self.answer_bpm_file:
            return 0
        try:
            with open(self.answer_bpm_file, encoding="utf-8") as fh:
                return max(0, as_int(fh.read().strip(), 0))
        except OSError:
            return 0


def _code_and_message(spec):
    if not spec:
        return 0, ""
    code, _, message = spec.partition(":")
    return as_int(code, 500) or 500, message or "Generation failed"


class Task:
    def __init__(self, request_id, kind):
        self.task_id = uuid.uuid4().hex
        self.request_id = request_id
        self.kind = kind
        self.status = "queued"
        self.progress = {"percent": 0.0, "step": "queued", "message": "Queued"}
        self.result = None
        self.cancel = threading.Event()
        self.woken = threading.Event()  # set by any cancel, also one the job goes on through
        self.lock = threading.Lock()  # status changes and the cancel decision are atomic
        self.created = time.monotonic()

    def status_json(self, with_result=True):
        out = {"found": True, "task_id": self.task_id, "request_id": self.request_id, "status": self.status,
               "progress": dict(self.progress)}
        if with_result and self.status in ("completed", "failed") and self.result is not None:
            out["result"] = self.result
        return out


def slugify(text, limit=40):
    plain = unicodedata.normalize("NFKD", text or "").encode("ascii", "ignore").decode("ascii")
    words = re.findall(r"[a-z0-9]+", plain.lower())
    slug = "_".join(words)[:limit].strip("_")
    return slug or "song"


def context_prefix(design):
    """genre_<bpm>bpm_<key><scale>: the app recovers the context from this when no metadata is found."""
    name = theory.NOTE_NAMES[design.tonic].replace("#", "sharp")
    return "%s_%dbpm_%s%s" % (design.genre.id, design.bpm, name, design.scale)


def _short_id(request_id, task_id):
    cleaned = re.sub(r"[^0-9a-zA-Z]", "", request_id or "")
    return (cleaned or task_id)[:8].lower()


def _remove_song_files(written):
    """A song that failed leaves none of its files: a half-written one would look like a result."""
    for path in written:
        render.remove_quietly(path)
        render.remove_quietly(path + ".part")
        render.remove_quietly(path + ".tmp")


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
        # the forced warning plays a server one schema version ahead of the client
        server_version = SCHEMA_VERSION + 1 if self.hooks.schema_warning else SCHEMA_VERSION
        if version != server_version:
            self.send("/status", {"status": "schema_version_warning", "client_version": version,
                                  "server_version": server_version,
                                  "message": "Client schema version %d differs from server version %d; continuing"
                                             % (version, server_version)})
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
                if not self.hooks.finish_cancelled:
                    task.cancel.set()
                task.woken.set()
                task.status = "cancelled"
                task.progress = {"percent": task.progress.get("percent", 0.0), "step": "cancelled",
                                 "message": "Cancelled"}
            cancelled.append(task)
            self.send("/status", {"status": "cancelled", "request_id": task.request_id, "task_id": task.task_id})
        return cancelled

    def get_status(self, task_id):
        with self.lock:
            task = self.tasks.get(task_id)
        return task.status_json(not self.hooks.status_without_result) if task else {"found": False}

    def _forget_old(self):
        finished = [t for t in self.tasks.values() if t.status in TERMINAL]
        for t in sorted(finished, key=lambda t: t.created)[:-64]:
            del self.tasks[t.task_id]

    # ---- the worker ----

    def _progress(self, task, step, percent, message):
        with task.lock:
            if task.cancel.is_set():
                raise render.Cancelled()
            if task.status == "cancelled":
                return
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
            if task.woken.wait(min(1.0, left)):
                if task.cancel.is_set():
                    raise render.Cancelled()
                return  # going on through a cancel: the rest of the job runs at once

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
                if task.status != "cancelled":
                    task.status = "completed"
                    task.progress = {"percent": 1.0, "step": "complete", "message": "Done"}
            self.send("/complete" if task.kind == "generate" else "/regenerate_complete",
                      results.fit_result(result))
        except render.Cancelled:
            _remove_song_files(written)
        except _JobFailed as exc:
            _remove_song_files(written)
            self._fail(task, exc.code, str(exc), exc.recoverable, exc.as_result)
        except OSError as exc:
            _remove_song_files(written)
            self._fail(task, 500, "Cannot write the generation's files: %s" % (exc.strerror or exc), True)
        except Exception as exc:  # a bug must still end the job in the app
            _remove_song_files(written)
            self.log("generation %s crashed: %r" % (task.task_id, exc))
            self._fail(task, 500, "Internal error in generation: %s" % exc.__class__.__name__, True)

    def _fail(self, task, code, message, recoverable, as_result=False):
        with task.lock:
            if task.cancel.is_set():
                return
            task.status = "failed"
            task.result = {"request_id": task.request_id, "task_id": task.task_id, "success": False,
                           "error_code": code, "error_message": message}
        if as_result:
            self.send("/complete" if task.kind == "generate" else "/regenerate_complete", task.result)
        else:
            self.send("/error", {"request_id": task.request_id, "code": code, "message": message,
                                 "recoverable": recoverable})

    def _design_from(self, req, options):
        prompt = as_text(req.get("prompt") or options.get("prompt"))
        genre_text = as_text(req.get("genre") or options.get("genre"))
        if _is_auto(genre_text) and as_text(req.get("reference_genre")).strip():
            genre_text = as_text(req["reference_genre"])
        mix = req.get("genre_mix") or options.get("genre_mix")
        if _is_auto(genre_text) and isinstance(mix, dict) and as_text(mix.get("base_genre")).strip():
            genre_text = as_text(mix["base_genre"])
        genre = genres.resolve_genre(genre_text, prompt)
        bpm = as_int(req.get("bpm") or options.get("bpm") or req.get("reference_bpm"), 0)
        bpm = genre.default_bpm if bpm <= 0 else max(40, min(240, bpm))
        answered = self.hooks.answer_bpm()
        if answered:
            bpm = max(40, min(240, answered))
        default_tonic, default_scale = theory.parse_key(genre.default_key)
        key_text = as_text(req.get("key") or options.get("key") or req.get("reference_key"))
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
        return composer.Design(prompt, genre, bpm, tonic, scale, bars, seed, sections)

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
        design = self._design_from(req, options)
        out_dir = self._output_dir(req.get("output_dir"))
        if self.hooks.fail_code:
            raise _JobFailed(self.hooks.fail_code, self.hooks.fail_message, True)
        if self.hooks.result_fail_code:
            raise _JobFailed(self.hooks.result_fail_code, self.hooks.result_fail_message, True, as_result=True)
        song, sections, chords = composer.compose(design)
        self._progress(task, "planning", 0.2, "Composed %d bars of %s in %s" % (
            design.bars, design.genre.display_name, theory.key_name(design.tonic, design.scale)))
        base = "%s_%s_%s" % (context_prefix(design), slugify(design.prompt, 32), _short_id(task.request_id, task.task_id))
        return self._write_outputs(task, req, design, song, sections, out_dir, base, written, options)

    def _write_outputs(self, task, req, design, song, sections, out_dir, base, written, options, extra=None):
        midi_path = os.path.join(out_dir, base + ".mid")
        written.append(midi_path)  # listed first, so that a write cut short is removed too
        midi.write_smf(song, midi_path)
        self._wait_hook_delay(task, 0.25, 0.6)
        render_audio = as_bool(req.get("render_audio", options.get("render_audio", True)), True)
        audio_path = ""
        renderer = "none"
        stages = {"compose": "ok"}
        if render_audio:
            self._progress(task, "rendering", 0.65, "Rendering audio")
            audio_path = os.path.join(out_dir, base + "_master.wav")
            written.append(audio_path)
            soundfont = as_text(req.get("soundfont") or options.get("soundfont"))
            with _Heartbeat(self, task, "rendering", 0.7, "Rendering audio"):
                renderer, render_stages = offload.run(render.render_plain_song, render.plain_song(song), audio_path,
                                                      soundfont, self.hooks.use_fluidsynth, midi_path=midi_path,
                                                      should_stop=task.cancel.is_set)
            stages.update(render_stages)
            self._progress(task, "mastering", 0.9, "Mastering to -1 dBFS")
        stems = []
        if as_bool(req.get("export_stems")) and render_audio:
            for track in song.tracks:
                if task.cancel.is_set():
                    raise render.Cancelled()
                solo = midi.Song(song.bpm, song.key_tonic, song.minor, song.bars, [track])
                stem_path = os.path.join(out_dir, "%s_stem_%s.wav" % (base, track.name.lower()))
                written.append(stem_path)
                offload.run(render.render_plain_stem, render.plain_song(solo), stem_path, should_stop=task.cancel.is_set)
                stems.append(stem_path)
        diag = verifier.verify(song, design, audio_path)
        for gate, _, message in self.hooks.verifier_faults:
            diag["faults"].append({"gate_id": gate, "severity": "error", "message": message or gate, "bar_indices": [1]})
            diag["repair_hints"].append(message or gate)
            diag["hard_gate_passed"] = False
        named_font = render.find_soundfont(as_text(req.get("soundfont") or options.get("soundfont")))
        result = results.build_result(task, design, song, sections, midi_path, audio_path, renderer, stages, stems, diag,
                                      as_text(req.get("planner_provider")), named_font)
        report_path = os.path.join(out_dir, base + "_render_report.json")
        result["render_report_path"] = report_path
        takes = self._make_takes(req, design, song, out_dir, base, written)
        result["takes"] = takes
        if extra:
            result.update(extra)
        written.append(report_path)
        results.write_json(report_path, results.render_report(design, sections, result))
        results.update_project_metadata(out_dir, design, sections, result)
        if takes:
            grouped = {}
            for take in takes:
                grouped.setdefault(take["track"], []).append(take)
            self.send("/takes/available", {"tracks": grouped})
        return result

    def _make_takes(self, req, design, song, out_dir, base, written):
        count = max(1, min(8, as_int(req.get("num_takes"), 1)))
        if count <= 1:
            return []
        takes = []
        for track in song.tracks:
            if track.role not in ("bass", "keys", "lead"):
                continue
            for n in range(1, count + 1):
                seed = design.seed if n == 1 else composer.derive_seed(design.seed, "take", track.role, n)
                if n == 1:
                    notes = track.notes
                else:
                    variant = composer.Design(design.prompt, design.genre, design.bpm, design.tonic, design.scale, design.bars,
                                            seed, design.sections)
                    alt, _, _ = composer.compose(variant)
                    notes = next(t.notes for t in alt.tracks if t.name == track.name)
                take_id = "%s_%s_take%d" % (base, track.role, n)
                path = os.path.join(out_dir, take_id + ".mid")
                single = midi.Song(song.bpm, song.key_tonic, song.minor, song.bars,
                                   [midi.Track(track.name, track.channel, track.program, track.role, list(notes))])
                written.append(path)
                midi.write_smf(single, path)
                take = {"take_id": take_id, "track": track.name, "seed": seed,
                        "variation_type": "original" if n == 1 else "reroll", "midi_path": path}
                self.takes[take_id] = dict(take, bpm=design.bpm)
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
        design = self._design_from({"prompt": merged["prompt"], "schema_version": 1}, merged)
        if source:
            if not os.path.isfile(source):
                raise _JobFailed(404, "Source MIDI not found: %s" % source, True)
            try:
                parsed = midi.read_smf(source)
            except (OSError, midi.MidiError) as exc:
                raise _JobFailed(415, "Source MIDI cannot be read: %s" % exc, True)
            song = midi.song_from_smf(parsed, None, design.tonic, design.scale in theory.MINOR_LIKE)
            if not as_int(options.get("bpm"), 0):
                design.bpm = song.bpm
            song.bpm = design.bpm
            if parsed.get("key_sig") and not as_text(options.get("key")).strip():
                design.tonic, design.scale = _key_from_signature(*parsed["key_sig"])
            design.bars = max(song.bars, end_bar)
            song.bars = design.bars
            design.sections = composer.plan_sections(design.bars)
            out_dir = self._output_dir(options.get("output_dir") or os.path.dirname(source))
            stem = os.path.splitext(os.path.basename(source))[0]
        else:
            design.bars = max(design.bars, end_bar)
            design.sections = composer.plan_sections(design.bars)
            song, _, _ = composer.compose(design)
            out_dir = self._output_dir(options.get("output_dir"))
            stem = "%s_%s" % (context_prefix(design), slugify(design.prompt, 32))
        stem = re.sub(r"_regen_[0-9a-f]{8}$", "", stem)
        fresh_seed = composer.derive_seed(design.seed, "regen", task.task_id)
        fresh_design = composer.Design(design.prompt, design.genre, design.bpm, design.tonic, design.scale, design.bars, fresh_seed,
                                   design.sections)
        fresh, _, _ = composer.compose(fresh_design)
        tracks = [as_text(t) for t in req.get("tracks", []) if as_text(t).strip()] \
            if isinstance(req.get("tracks"), list) else []
        places = [i for i in options.get("track_indices", []) if isinstance(i, int) and not isinstance(i, bool)] \
            if isinstance(options.get("track_indices"), list) else []
        changed, touched = composer.reroll(song, fresh, start_bar, end_bar, tracks, places)
        self._progress(task, "planning", 0.2, "Re-rolled bars %d-%d" % (start_bar + 1, end_bar))
        base = "%s_regen_%s" % (stem, task.task_id[:8])
        extra = {"is_regeneration": True, "regenerated_bars": [start_bar + 1, end_bar],
                 "regenerated_tracks": touched if places else (tracks or touched), "changed_note_count": changed}
        return self._write_outputs(task, {"render_audio": options.get("render_audio", True),
                                          "soundfont": options.get("soundfont", "")},
                                   design, song, design.sections, out_dir, base, written, options, extra)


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


class _JobFailed(Exception):
    def __init__(self, code, message, recoverable, as_result=False):
        super().__init__(message)
        self.code = code
        self.recoverable = recoverable
        self.as_result = as_result


def _is_auto(genre_text):
    return genre_text.strip().lower().replace("-", "_") in genres.AUTO_WORDS


def _clean_prompt(prompt):
    for marker in (" | Critique repair: ", " negative prompt: "):
        if marker in prompt:
            prompt = prompt.split(marker, 1)[0]
    return prompt.strip()


_SF_TO_MAJOR = {0: 0, 1: 7, 2: 2, 3: 9, 4: 4, 5: 11, 6: 6, 7: 1, -1: 5, -2: 10, -3: 3, -4: 8, -5: 1, -6: 6, -7: 11}


def _key_from_signature(sf, minor):
    major = _SF_TO_MAJOR.get(sf, 0)
    return ((major - 3) % 12, "minor") if minor else (major, "major")
