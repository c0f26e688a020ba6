"""The service behind the ports: OSC dispatch, the JSON-RPC methods and the parts they reach."""
import json
import os
import re
import threading
import time
import uuid

from . import analysis, genres, library
from .agent import AgentService
from .generation import Generator, Hooks
from .jsonutil import as_bool, as_text, loads_lenient
from .rpc import RpcError, make_server
from .state import StateStore
from .stems import StemService
from .proposals import ProposalBook
from .updates import UpdateFeed
from .webpages import WebPages


class Service:
    """Built once the ports listen (server.listen): the transport and the JSON-RPC socket come bound."""

    def __init__(self, args, transport, http_listener, log):
        self.args = args
        self.log = log
        if args.scan_limit > 0:
            library.MAX_FILES = args.scan_limit
        self.stop = threading.Event()
        self.home = os.path.abspath(os.path.expanduser(args.home))
        self.store = StateStore(self.home)
        self.transport = transport
        hooks = Hooks(args.delay, args.fail_generate, not args.no_fluidsynth, args.fail_result, args.schema_warning,
                      args.status_without_result, args.verifier_fault, args.answer_bpm_file,
                      args.finish_cancelled)
        self.generator = Generator(self.transport.send, self.home, hooks, self.log)
        self.rsi = self.store.get("rsi_versions") or {"active_version": "standin-e4b-1",
                                                      "previous_stable_version": "none"}
        if args.rsi_previous_version:
            self.rsi["previous_stable_version"] = args.rsi_previous_version
        self.agent = AgentService(self.transport.send, self.store, self.home, self.rsi_status, self.log,
                                  acp_installed=args.acp_installed)
        self.pages = WebPages(args.web_port, self.home, self.log)
        self.agent.browser_info = self.pages.browser_info
        manifest_body = None
        if args.update_manifest_file:
            with open(args.update_manifest_file, "rb") as fh:
                manifest_body = fh.read()
        self.updates = (UpdateFeed(args.update_port, args.update_feed, args.update_fault, args.update_delay, self.log,
                                   manifest_body) if args.update_feed else None)
        self.stems = StemService(self.store, self.home, args.simulate_local_gpu, backend=args.stems_backend)
        self.agent.vram_hint_mb = args.vram_hint_mb if args.vram_hint_mb >= 0 else (
            24576 if args.simulate_local_gpu else 0)
        self.expansions = library.Expansions(self.store)
        self.proposals = ProposalBook(self.store, args.rsi_proposal)
        self.controls = {}
        self.fx_chain = None
        self.http, self.http_thread = make_server(args.http_port, self._logged(self._with_refusals(self.rpc_methods())),
                                                  self.log, listener=http_listener)

    def debug(self, text):
        if self.args.verbose:
            self.log(text)

    def run(self):
        self.transport.start(self.on_message)
        self.http_thread.start()
        self.pages.start()
        if self.updates is not None:
            self.updates.start()
        self.log("listening on udp 127.0.0.1:%d, replies to 127.0.0.1:%d, json-rpc http://127.0.0.1:%d/"
                 % (self.transport.port, self.args.reply_port, self.http.server_address[1]))
        while not self.stop.wait(0.1):
            pass
        self.log("shutting down")
        self.transport.stop()
        self.pages.stop()
        if self.updates is not None:
            self.updates.stop()
        threading.Thread(target=self.http.shutdown, daemon=True).start()
        time.sleep(0.05)  # let the reply thread flush what is queued

    # ---- OSC ----

    def on_message(self, address, text):
        req = loads_lenient(text)
        self.debug("osc %s %s" % (address, as_text(req.get("request_id"))))
        if self.agent.handle(address, req):
            return
        handler = {
            "/generate": lambda: self.generator.start_generate(req),
            "/regenerate": lambda: self.generator.start_regenerate(req),
            "/cancel": self.generator.cancel_running,
            "/analyze": lambda: self._background(self._analyze, req),
            "/controls/set": lambda: self._controls_set(req),
            "/controls/clear": lambda: self._controls_clear(req),
            "/instruments": lambda: self._background(library.scan_instruments, req.get("paths"), self.transport.send),
            "/genres": lambda: self.transport.send("/genres_loaded", genres.catalogue()),
            "/fx_chain": lambda: self._fx_chain(req),
            "/expansion/list": lambda: self.transport.send("/expansion/list_response", self.expansions.listing()),
            "/expansion/scan": lambda: self._background(self.expansions.scan, req.get("directory")),
            "/expansion/import": lambda: self._background(self.expansions.import_folder, req.get("path")),
            "/expansion/enable": lambda: self.expansions.enable(as_text(req.get("expansion_id")),
                                                                as_bool(req.get("enabled"), True)),
            "/expansion/resolve": lambda: self._resolve(req),
            "/expansion/instruments": lambda: self.transport.send(
                "/expansion/instruments_response", self.expansions.instruments(as_text(req.get("expansion_id")))),
            "/take/select": lambda: self._take_select(req),
            "/take/render": lambda: self._background(self._take_render, req),
            "/shutdown": self.stop.set,
        }.get(address)
        if handler is None:
            self.debug("ignored unknown address %s" % address)
            return
        handler()

    def _background(self, fn, *args):
        """Folder walks and audio work run off the worker thread so that other messages keep flowing."""
        def run():
            try:
                fn(*args)
            except Exception as exc:  # a bug must not end the service
                self.log("%s failed: %r" % (getattr(fn, "__name__", "task"), exc.__class__.__name__))
        threading.Thread(target=run, daemon=True).start()

    def _analyze(self, req):
        rid = as_text(req.get("request_id"))
        path, url = as_text(req.get("path")).strip(), as_text(req.get("url")).strip()
        if not path:
            message = "Reference URLs cannot be fetched by the offline stand-in; drop a WAV file instead" if url \
                else "Analysis request names no file"
            self.transport.send("/error", {"request_id": rid, "code": 415, "message": message, "recoverable": True})
            return
        try:
            out = analysis.analyze(path)
        except analysis.AnalysisError as exc:
            self.transport.send("/error", {"request_id": rid, "code": exc.code, "message": str(exc),
                                           "recoverable": True})
            return
        except Exception as exc:  # the app waits for an answer to its analysis
            self.transport.send("/error", {"request_id": rid, "code": 500, "recoverable": True,
                                           "message": "Analysis failed: %s" % exc.__class__.__name__})
            return
        self.transport.send("/analyze_result", dict(out, request_id=rid, success=True, source_path=path))

    def _controls_set(self, req):
        if isinstance(req.get("overrides"), dict):
            self.controls.update(req["overrides"])

    def _controls_clear(self, req):
        keys = req.get("keys")
        if isinstance(keys, list) and keys:
            for k in keys:
                self.controls.pop(as_text(k), None)
        else:
            self.controls.clear()

    def _fx_chain(self, req):
        chain = req.get("fx_chain")
        if isinstance(chain, str):
            chain = loads_lenient(chain) or None
        self.fx_chain = chain

    def _resolve(self, req):
        match = self.expansions.resolve(req.get("instrument"), as_text(req.get("genre")))
        if match is None:
            self.transport.send("/error", {"request_id": "", "code": 400,
                                           "message": "Expansion resolve needs an instrument name", "recoverable": True})
        else:
            self.transport.send("/expansion/resolve_response", match)

    def _take_select(self, req):
        track, take = as_text(req.get("track")), as_text(req.get("take_id"))
        self.generator.selected_takes[track] = take
        self.transport.send("/take/selected", {"track": track, "take_id": take})

    def _take_render(self, req):
        try:
            out = library.render_take(self.generator, req)
        except (ValueError, OSError) as exc:
            self.transport.send("/error", {"request_id": as_text(req.get("request_id")), "code": 400,
                                           "message": "Take render failed: %s" % exc, "recoverable": True})
            return
        self.transport.send("/take/rendered", {"track": as_text(req.get("track")), "output_path": out})

    # ---- JSON-RPC ----

    def rsi_status(self):
        return {"active_version": self.rsi["active_version"],
                "previous_stable_version": self.rsi["previous_stable_version"], "rolling_failure_rate": 0.0,
                "watchdog": {"rolling_failure_rate": 0.0, "turns_recorded": 0, "window_size": 25,
                             "failures_in_window": 0}}

    def _rollback(self, params):
        if self.rsi["previous_stable_version"] in ("", "none"):
            raise RpcError(-32010, "No previous stable checkpoint")
        self.rsi["active_version"], self.rsi["previous_stable_version"] = \
            self.rsi["previous_stable_version"], self.rsi["active_version"]
        self.store.put("rsi_versions", self.rsi)
        return dict(self.rsi_status(), ok=True)

    def _record_feedback(self, params):
        fid = "fb_" + uuid.uuid4().hex[:12]
        if isinstance(params, dict):
            self.proposals.record_feedback(params)
        self.store.append_line("standin_feedback.jsonl", {"feedback_id": fid, "payload": params})
        return {"ok": True, "stored": True, "feedback_id": fid}

    def _export_bundle(self, params):
        # the bundle id names a folder: keep it to one plain path component
        bid = re.sub(r"[^A-Za-z0-9_.-]", "_", as_text(params.get("bundle_id")).strip()).strip(".") or \
            time.strftime("%Y%m%d_%H%M%S") + "_" + uuid.uuid4().hex[:6]
        parent = as_text(params.get("output_dir")).strip() or os.path.join(self.home, ".orvane", "distill_bundles")
        out = os.path.join(os.path.abspath(os.path.expanduser(parent)), bid)
        os.makedirs(out, exist_ok=True)
        with open(os.path.join(out, "manifest.json"), "w", encoding="utf-8") as fh:
            json.dump({"bundle_id": bid, "records": 0, "strict_leakage_mode": as_text(params.get("strict_leakage_mode"))
                       or "filter", "created_by": "harmoback"}, fh, indent=1)
        return {"ok": True, "output_dir": out, "records": 0}

    def _distill(self, params):
        rsi = self.agent.set_distill(params.get("rsi_frontier_distill_opt_in"),
                                     params.get("rsi_distill_provider_allowlist"), as_bool(params.get("merge_allowlist")))
        return {"ok": True, "rsi_frontier_distill_opt_in": rsi["rsi_frontier_distill_opt_in"],
                "rsi_distill_provider_allowlist": rsi["rsi_distill_provider_allowlist"]}

    def _repair(self, params):
        """Highlighted ranges arrive 1-based inclusive; regeneration targets go back 0-based, end exclusive."""
        tracks = [as_text(t) for t in params.get("highlighted_tracks") or [] if as_text(t).strip()]
        targets, repaired = [], []
        for r in params.get("highlighted_bar_ranges") or []:
            if isinstance(r, list) and len(r) > 1:
                s, e = r[0], r[1]
            elif isinstance(r, dict):
                s, e = r.get("start_bar"), r.get("end_bar")
            else:
                continue
            if isinstance(s, (int, float)) and isinstance(e, (int, float)):
                first = max(int(s), 1)
                last = max(int(e), first)
                targets.append({"start_bar": first - 1, "end_bar": last, "target_tracks": list(tracks)})
                repaired.append([first, last])
        message = "Offline stand-in: repair recorded, no regeneration"
        self.store.append_line("standin_feedback.jsonl", {"repair_request": {
            "genre_id": as_text(params.get("genre_id")), "ranges": repaired, "tracks": tracks,
            "session_id": as_text(params.get("session_id")), "signal_type": as_text(params.get("signal_type")),
            "binary_label": params.get("binary_label")}})
        return {"ok": True, "status": "accepted", "message": message, "daw_actions": [],
                "regeneration_targets": targets, "repaired_bar_ranges": repaired, "repaired_tracks": tracks,
                "applied_changes": [], "summary": message}

    def _compose_mix(self, params):
        base = genres.resolve_genre(as_text(params.get("base_genre")))
        slots = params.get("slots") if isinstance(params.get("slots"), dict) else {}
        parts = [genres.resolve_genre(as_text(v)).display_name for v in slots.values() if as_text(v).strip()]
        name = as_text(params.get("display_name")).strip() or " x ".join([base.display_name] + parts)
        mix_id = as_text(params.get("mix_id")).strip() or "mix_" + uuid.uuid5(uuid.NAMESPACE_URL, name).hex[:8]
        return {"ok": True, "display_name": name, "mix_id": mix_id, "base_genre": base.id, "slots": slots,
                "blend_weights": params.get("blend_weights") or {}}

    def _overdub(self, params):
        recorded = bool(as_text(params.get("wav_path")).strip())
        # what arrived, so that tests can see the request the application built
        seen = {k: params.get(k) for k in ("wav_path", "bpm", "time_signature", "vocal_pocket", "total_bars")
                if k in params}
        seen["has_daw_state"] = isinstance(params.get("daw_state"), dict)
        self.debug("vocal/orchestrate_overdub %s" % json.dumps(seen, sort_keys=True))
        try:
            actions = json.loads(self.args.overdub_actions) if self.args.overdub_actions else []
        except ValueError:
            actions = []
        return {"ok": True, "mode": "recorded_take" if recorded else "vocal_ready",
                "daw_actions": actions if isinstance(actions, list) else [],
                "summary": "Offline stand-in: arrangement left as is; record a vocal take over it"}

    def _stems_generate(self, params):
        self.debug("stems/generate %s" % json.dumps({k: v for k, v in params.items() if k != "output_dir"},
                                                    sort_keys=True))
        return self.stems.generate(params)

    def _catalog_import(self, params):
        # tests read which folder the application announced, and whether it was copied
        self.debug("catalog/import %s copy=%s" % (as_text(params.get("folder")),
                                                  "true" if params.get("copy_into_library") is True else "false"))
        return {"ok": True, "imported": 0}

    def _get_status(self, params):
        task_id = as_text(params.get("task_id")).strip()
        if not task_id:
            raise ValueError("task_id is required")
        # the time lets tests check how far apart the application's polls are
        self.debug("get_status %s at %.3f" % (task_id[:8], time.monotonic()))
        return self.generator.get_status(task_id)

    def _logged(self, methods):
        """Each call is named in the verbose log, beside the OSC addresses, in the order it came."""
        def wrap(name, fn):
            def call(params):
                self.debug("rpc %s" % name)
                return fn(params)
            return call
        return {name: wrap(name, fn) for name, fn in methods.items()}

    def _with_refusals(self, methods):
        """--refuse-rpc: the named methods succeed as calls but say they did nothing, and give no reason."""
        for name in self.args.refuse_rpc:
            methods[name] = lambda p: {"ok": False}
        return methods

    def rpc_methods(self):
        ok = lambda p: {"ok": True}
        return {
            "get_status": self._get_status,
            "genre/list_packs": lambda p: genres.catalogue(),
            "genre/compose_mix": self._compose_mix,
            "vocal/orchestrate_overdub": self._overdub,
            "rsi/repair_highlighted": self._repair,
            "rsi/record_feedback": self._record_feedback,
            "rsi/list_proposals": self.proposals.list,
            "rsi/approve_proposal": self.proposals.approve,
            "rsi/reject_proposal": self.proposals.reject,
            "rsi/rollback_pack": self.proposals.rollback,
            "rsi/model_status": lambda p: self.rsi_status(),
            "rsi/rollback_checkpoint": self._rollback,
            "rsi/set_distill_opt_in": self._distill,
            "rsi/export_distill_bundle": self._export_bundle,
            "rsi/record_take_preference": ok,
            "catalog/register_vst3": lambda p: {"ok": True, "registered": len(p.get("plugins") or [])},
            "catalog/import": self._catalog_import,
            "stems/probe": lambda p: self.stems.probe(),
            "stems/configure": self.stems.configure,
            "stems/server_status": lambda p: dict(self.stems.server_status(),
                                                  server_status=self.stems.server_status()),
            "stems/start_local": lambda p: self.stems.start_local(),
            "stems/stop_local": lambda p: self.stems.stop_local(),
            "stems/offload_vram": lambda p: self.stems.offload(),
            "stems/set_idle_policy": self.stems.set_idle_policy,
            "stems/generate": self._stems_generate,
        }
