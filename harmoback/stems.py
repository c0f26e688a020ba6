"""The neural-stem service as the offline stand-in plays it: configuration, a simulated local GPU server, and
stems rendered from the bed they are given (or composed for the role when there is none)."""
import os
import re
import threading
import time

from . import composer, genres, render, theory
from .jsonutil import as_float, as_int, as_text

# "local" renders in the stand-in itself; the settings card names its modes "local_gpu_http" (the local GPU
# server), "colab_tunnel" and "byok_cloud_api", which the stand-in cannot reach.
BACKENDS = ("disabled", "local", "remote_http", "hosted", "local_gpu_http", "colab_tunnel", "byok_cloud_api")
LOCAL_BACKENDS = ("local", "local_gpu_http")
STARTING_S = 1.5
LOADING_S = 6.0
DEFAULT_IDLE_S = 420  # the settings card's "7 min (Default)"


class StemService:
    def __init__(self, store, home, local_gpu=False, clock=time.monotonic, backend=""):
        self.store = store
        self.home = home
        self.local_gpu = local_gpu
        self.clock = clock
        self.lock = threading.Lock()
        cfg = store.get("stems_config") or {}
        # Stems render locally out of the box; only --simulate-local-gpu plays the GPU server's start-up.
        backend = (backend or "").strip().lower()
        if backend and backend not in BACKENDS:
            raise ValueError("Unknown stems backend %r" % backend)
        self.config = {"backend": backend or cfg.get("backend", "local"),
                       "endpoint_url": cfg.get("endpoint_url", ""), "model_id": cfg.get("model_id", "standin-stems-1")}
        self.api_key = ""  # memory only
        self.state = "stopped" if local_gpu else "ready"
        self.started_at = 0.0
        self.ready_at = 0.0
        self.idle_offload = DEFAULT_IDLE_S if local_gpu else 0
        self.idle_deadline = float("inf") if not local_gpu else 0.0
        self.offloaded = False
        self.shown = ""  # the state the last status reported

    # ---- status ----

    def _tick(self):
        now = self.clock()
        # A start-up stage ends only once a status has shown it, so a card that polls late on a
        # loaded machine still sees each one.
        if self.state == "starting" and now - self.started_at >= STARTING_S and self.shown == "starting":
            self.state = "loading_weights"
        if (self.state == "loading_weights" and now - self.started_at >= STARTING_S + LOADING_S
                and self.shown == "loading_weights"):
            self.state = "ready"
            self.ready_at = now
            self.idle_deadline = now + self.idle_offload
        if self.state == "ready" and self.idle_offload > 0 and now >= self.idle_deadline:
            self.state = "offloaded"

    def server_status(self):
        with self.lock:
            self._tick()
            now = self.clock()
            progress = 0.0
            detail = {"stopped": "Server stopped", "starting": "Launching server", "loading_weights": "Loading weights",
                      "ready": "Ready", "offloaded": "Weights offloaded from VRAM"}[self.state]
            if self.state == "loading_weights":
                progress = min(1.0, (now - self.started_at - STARTING_S) / LOADING_S)
            elif self.state in ("ready", "offloaded"):
                progress = 1.0
            running = self.state != "stopped"
            warm = self.state == "ready"
            remaining = self.idle_deadline - now if warm and self.idle_offload > 0 else 0
            status = {"state": self.state, "local_install_detected": self.local_gpu, "server_stale": False,
                      "idle_offload_seconds": self.idle_offload, "warm": warm, "running": running,
                      "available": self._available()[0], "vram_mb": 5120 if warm and self.local_gpu else 0,
                      "idle_remaining_seconds": max(0, int(round(remaining))),
                      "stage_detail": detail, "detail": detail, "progress": round(progress, 3), "error": ""}
            self.shown = self.state
        return status

    def _available(self):
        backend = self.config["backend"]
        if backend == "disabled":
            return False, ""
        if backend in LOCAL_BACKENDS:
            # The offline stand-in renders stems itself, so local mode always works.
            return True, ""
        return False, "Offline stand-in cannot reach remote endpoints"

    def probe(self):
        with self.lock:
            available, reason = self._available()
            cfg = dict(self.config, api_key_set=bool(self.api_key))
            probe = {"available": available, "backend": cfg["backend"], "endpoint_url": cfg["endpoint_url"],
                     "model_id": cfg["model_id"], "license_id": "standin-offline", "reason": reason,
                     "api_key_set": bool(self.api_key)}
        return {"ok": True, "probe": probe, "config": cfg, "server_status": self.server_status()}

    def configure(self, params):
        with self.lock:
            backend = as_text(params.get("backend", self.config["backend"])).strip().lower()
            if backend not in BACKENDS:
                raise ValueError("Unknown stems backend %r (expected one of %s)" % (backend, ", ".join(BACKENDS)))
            self.config["backend"] = backend
            for k in ("endpoint_url", "model_id"):
                if k in params:
                    self.config[k] = as_text(params[k]).strip()
            if "api_key" in params:
                self.api_key = as_text(params.get("api_key")).strip()
            self.store.put("stems_config", dict(self.config))
        return self.probe()

    def start_local(self):
        with self.lock:
            if self.state == "stopped" and not self.local_gpu:
                self.state = "ready"
            elif self.state == "stopped":
                self.state = "starting"
                self.started_at = self.clock()
            elif self.state == "offloaded":
                self.state = "ready"
                self.idle_deadline = self.clock() + self.idle_offload if self.idle_offload > 0 else float("inf")
        s = self.server_status()
        return dict(s, ok=True, running=True, server_status=s)

    def stop_local(self):
        with self.lock:
            self.state = "stopped"
        s = self.server_status()
        return dict(s, ok=True, stopped=True, state="stopped", running=False, warm=False, server_status=s)

    def offload(self):
        with self.lock:
            self._tick()
            if self.state in ("starting", "loading_weights"):
                return {"ok": True, "busy": True, "offloaded": False, "state": self.state}
            if self.state == "ready":
                self.state = "offloaded"
        s = self.server_status()
        return dict(s, ok=True, offloaded=s["state"] == "offloaded", busy=False, server_status=s)

    def set_idle_policy(self, params):
        with self.lock:
            self._tick()
            if "idle_offload_seconds" in params:
                self.idle_offload = max(0, as_int(params["idle_offload_seconds"], DEFAULT_IDLE_S))
                self.idle_deadline = self.clock() + self.idle_offload if self.idle_offload > 0 else float("inf")
            if "extend_seconds" in params:
                self.idle_deadline = max(self.idle_deadline, self.clock()) + max(0, as_int(params["extend_seconds"], 0))
        s = self.server_status()
        return dict(s, ok=True, server_status=s)

    # ---- generation ----

    def generate(self, params):
        with self.lock:
            available, reason = self._available()
        if not available:
            return {"ok": False, "status": "unavailable",
                    "error_message": reason or "Neural Stems disabled"}
        role = re.sub(r"[^a-z0-9_]", "", as_text(params.get("role")).strip().lower()) or "lead"
        bpm = max(40.0, min(240.0, as_float(params.get("bpm"), 120.0) or 120.0))
        bars = max(1, min(64, as_int(params.get("duration_bars"), 4)))
        start_bar = max(1, as_int(params.get("start_bar"), 1))  # 1-based, as the application counts bars
        seed = as_int(params.get("seed"), 0)
        seconds = bars * 4 * 60.0 / bpm
        out_dir = as_text(params.get("output_dir")).strip() or os.path.join(self.home, ".orvane", "stems")
        out_dir = os.path.abspath(os.path.expanduser(out_dir))
        try:
            os.makedirs(out_dir, exist_ok=True)
        except OSError as exc:
            return {"ok": False, "status": "error", "error_message": "Cannot create %s: %s" % (out_dir, exc.strerror)}
        path = os.path.join(out_dir, "stem_%s_%d.wav" % (role, seed))
        bed = as_text(params.get("conditioning_audio_path")).strip()
        try:
            if bed:
                frames = self._filtered_bed(bed, role, start_bar, bpm, seconds,
                                            bool(params.get("conditioning_prewindowed")))
            else:
                frames = self._composed(params, role, bpm, bars, seed)
        except render.RenderError as exc:
            return {"ok": False, "status": "error", "error_message": str(exc)}
        n = int(round(seconds * render.SAMPLE_RATE)) * 4
        frames = (frames + b"\0" * max(0, n - len(frames)))[:n]
        render.write_wav(path, render.normalise16(frames, 10 ** (-3 / 20)))
        return {"ok": True, "status": "ok", "audio_path": path, "duration_seconds": round(seconds, 3),
                "role": role, "source": "filtered_bed" if bed else "composed"}

    def _filtered_bed(self, bed, role, start_bar, bpm, seconds, prewindowed):
        if not os.path.isfile(bed):
            raise render.RenderError("Conditioning audio not found: %s" % bed)
        frames, _ = render.read_wav(bed)
        if not prewindowed:
            offset = int((start_bar - 1) * 4 * 60.0 / bpm * render.SAMPLE_RATE) * 4
            frames = frames[offset:] if offset < len(frames) else frames
        need = int(round(seconds * render.SAMPLE_RATE)) * 4
        if frames and len(frames) < need:
            frames = frames * (need // len(frames) + 1)
        frames = frames[:need]
        if role in ("bass", "sub", "808", "kick"):
            return render.lowpass16(frames, passes=8, span=6)
        if role in ("drums", "perc", "percussion", "hats"):
            return render.highpass16(frames, passes=3, span=2)
        return render.highpass16(render.lowpass16(frames, passes=3, span=2), passes=2, span=8)

    def _composed(self, params, role, bpm, bars, seed):
        genre = genres.resolve_genre(as_text(params.get("genre")), as_text(params.get("prompt")))
        tonic, scale = theory.parse_key(as_text(params.get("key")), as_text(params.get("mode")) or None,
                                        theory.parse_key(genre.default_key))
        design = composer.Design(as_text(params.get("prompt")), genre, int(round(bpm)), tonic, scale, bars,
                             composer.derive_seed("stem", role, seed), [composer.Section("Verse", "verse", 1, bars)])
        song, _, _ = composer.compose(design)
        wanted = {"drums": "Drums", "perc": "Drums", "bass": "Bass", "keys": "Keys", "chords": "Keys",
                  "pad": "Pad", "strings": "Pad"}.get(role, "Lead")
        song.tracks = [t for t in song.tracks if t.name == wanted]
        return render.render_frames(song)
