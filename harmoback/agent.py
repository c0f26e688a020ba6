"""Agent chat with the local offline planner, and the agent settings, usage, memory and providers."""
import copy
import shutil
import threading
import time
import uuid

from . import planner, replies
from .agent_defaults import (DEMO_ACP, DEMO_BYOK, LOCAL, MODEL, RSI_IDS, browser_info, default_settings,
                             scan_models)
from .jsonutil import as_bool, as_int, as_text
from .keystore import KeyStore


class AgentService:
    def __init__(self, send, store, home, rsi_status, log=lambda *_: None, acp_installed=False, keys=None):
        self.send = send
        self.acp_installed = acp_installed
        self.store = store
        self.home = home
        self.log = log
        self.rsi_status = rsi_status
        self.browser_info = browser_info  # the service hands over its web pages' details
        self.lock = threading.RLock()
        base = default_settings(home)
        saved = store.get("agent_settings") or {}
        for key, value in saved.items():
            if key in base:
                base[key] = value
        self.settings = base
        self.usage = store.get("agent_usage") or {}
        self.memory = store.get("agent_memory") or {}
        self.memory_project = ""
        # Provider id -> key, in the Secret Service or in memory; never in the store above.
        self.keys = keys if keys is not None else KeyStore(log)
        self.keys.load([p["provider_id"] for p in self.settings["provider_instances"]
                        if p.get("driver_kind") == "byok_http"])
        self.turns = {}  # request id -> cancel event
        self.vram_hint_mb = 0  # what the machine's GPU is reported to hold; the service sets it

    # ---- helpers ----

    def _persist(self):
        self.store.put("agent_settings", self.settings)

    def _installed(self, command):
        return bool(command) and (self.acp_installed or shutil.which(command) is not None)

    def _instance(self, pid):
        return next((p for p in self.settings["provider_instances"] if p.get("provider_id") == pid), None)

    def _auth_status(self, inst):
        if not inst.get("enabled", True):
            return "disabled"
        kind = inst.get("driver_kind")
        if kind == LOCAL:
            return "ready"
        if kind == "acp_stdio":
            if not self._installed(inst.get("command")):
                return "not_installed"
            return "ready" if inst["provider_id"] in self.settings["signed_in"] else "auth_required"
        if inst.get("requires_api_key", True) and not self.keys.has(inst["provider_id"]):
            return "keyring_locked" if self.keys.is_locked(inst["provider_id"]) else "missing_key"
        return "ready"

    def _send_settings(self):
        # The page asks on every open: a keyring unlocked since then gives its keys now.
        self.keys.retry_locked()
        self.send("/agent/settings_response", self.snapshot())

    def snapshot(self):
        with self.lock:
            instances = []
            for p in self.settings["provider_instances"]:
                view = copy.deepcopy(p)
                view["auth_status"] = self._auth_status(p)
                view["has_api_key"] = self.keys.has(p["provider_id"])
                instances.append(view)
            storage = dict(self.settings["model_storage"])
            models = scan_models(storage.get("models_dir", ""), storage.get("active_tier", "local_e4b"))
            storage.update({
                "total_local_models_mb": round(sum(m["size_mb"] for m in models), 3),
                "vram_hint_mb": int(self.vram_hint_mb),
                "tiers": [{"tier_id": "local_e4b", "label": "Local E4B", "available": True},
                          {"tier_id": "local_26b", "label": "Local 26B", "available": False},
                          {"tier_id": "remote_http", "label": "Remote HTTP",
                           "available": bool(storage.get("remote_endpoint"))}],
                "discovered_models": models})
            return {"schema_version": 1, "provider_instances": instances, "acp_hosts": [
                        {"host_id": p["provider_id"], "display_name": p["display_name"], "enabled": p["enabled"]}
                        for p in instances if p["driver_kind"] == "acp_stdio"],
                    "model_storage": storage, "rsi": copy.deepcopy(self.settings["rsi"]),
                    "rsi_model_status": self.rsi_status(), "skills": copy.deepcopy(self.settings["skills"]),
                    "knowledgebases": copy.deepcopy(self.settings["knowledgebases"]),
                    "tools": copy.deepcopy(self.settings["tools"]), "telemetry": dict(self.settings["telemetry"]),
                    "progressive_learning_enabled": bool(self.settings["progressive_learning_enabled"]),
                    "api_key_storage": self.keys.kind}

    def probe(self, pid):
        with self.lock:
            inst = self._instance(pid)
            if inst is None:
                return {"provider_id": pid, "available": False, "ok": False, "auth_status": "unknown",
                        "status_detail": "Unknown provider %s" % pid, "detail": "Unknown provider %s" % pid,
                        "latency_ms": 1, "auth_methods": []}
            status = self._auth_status(inst)
            detail = {"ready": "Ready", "disabled": "Disabled in settings",
                      "not_installed": "%s is not installed" % (inst.get("command") or "The agent command"),
                      "auth_required": "Sign-in required", "missing_key": "API key required",
                      "keyring_locked": "The keyring holding the key is locked"}[status]
            if status == "ready" and inst.get("driver_kind") == "byok_http":
                detail = "Key stored (not verified offline)"
            if inst.get("driver_kind") == LOCAL:
                detail = "Offline planner ready"
            return {"provider_id": pid, "available": status == "ready", "ok": status == "ready",
                    "auth_status": status, "status_detail": detail, "detail": detail, "latency_ms": 2,
                    "auth_methods": copy.deepcopy(inst.get("auth_methods", [])) if status == "auth_required" else []}

    def providers(self):
        with self.lock:
            out = []
            for p in self.settings["provider_instances"]:
                status = self._auth_status(p)
                out.append({"provider_id": p["provider_id"], "display_name": p["display_name"],
                            "available": status == "ready", "auth_status": status})
            out.sort(key=lambda p: p["provider_id"] != LOCAL)
            return {"providers": out}

    def usage_snapshot(self):
        with self.lock:
            hosts = [dict(h, acp_host_id=hid) for hid, h in sorted(self.usage.items())]
            totals = {"turn_count": 0, "total_tokens": 0, "input_tokens": 0, "output_tokens": 0,
                      "cached_tokens": 0, "estimated_cost_usd": 0.0}
            for h in hosts:
                for k in ("turn_count", "total_tokens", "input_tokens", "output_tokens"):
                    totals[k] += h.get(k, 0)
            return {"totals": totals, "hosts": hosts,
                    "external_telemetry_opt_in": bool(self.settings["telemetry"]["external_telemetry_opt_in"])}

    def memory_snapshot(self, project_id=None):
        pid = self.memory_project if project_id is None else project_id
        return {"project_id": pid, "memories": copy.deepcopy(self.memory.get(pid or "default", []))}

    # ---- OSC handlers ----

    def handle(self, address, req):
        h = {
            "/agent/settings/get": self._send_settings,
            "/agent/settings/update": lambda: self._update(req),
            "/agent/usage/get": lambda: self.send("/agent/usage_response", self.usage_snapshot()),
            "/agent/usage/reset": lambda: self._usage_reset(req),
            "/agent/memory/get": lambda: self._memory_get(req),
            "/agent/memory/feedback": lambda: self._memory_feedback(req),
            "/agent/registry/get": lambda: self.send("/agent/registry_response", self.registry()),
            "/agent/provider/probe": lambda: self.send("/agent/provider/probe_response",
                                                       self.probe(as_text(req.get("provider_id")))),
            "/agent/provider/login": lambda: self._login(req),
            "/agent/provider/key_set": lambda: self._key_set(req),
            "/agent/provider/key_delete": lambda: self._key_delete(req),
            "/agent/providers": lambda: self.send("/agent/providers_response", self.providers()),
            "/agent/browser/info": lambda: self.send("/agent/browser/info_response", self.browser_info()),
            "/agent/chat": lambda: self.start_chat(req),
            "/agent/cancel": lambda: self._cancel(req),
        }.get(address)
        if h is None:
            return False
        h()
        return True

    def registry(self):
        entries = []
        for p in (DEMO_ACP, DEMO_BYOK):
            entries.append({"registry_id": p["provider_id"], "display_name": p["display_name"],
                            "driver_kind": p["driver_kind"], "provider_preset": p["provider_preset"],
                            "command": p["command"], "args": list(p["args"]), "base_url": p["base_url"],
                            "default_model": p["model_id"],
                            "auth_hint": "Sign in with the agent's login command" if p["driver_kind"] == "acp_stdio"
                            else "Paste an API key", "description": "Demo entry of the offline stand-in",
                            "installed": self._installed(p["command"])})
        return {"entries": entries}

    def _update(self, req):
        with self.lock:
            s = self.settings
            insts = s["provider_instances"]
            for key, value in req.items():
                if key in ("toggle_provider_instance", "toggle_acp_host") and isinstance(value, dict):
                    pid = as_text(value.get("provider_id") or value.get("host_id"))
                    inst = self._instance(pid)
                    if inst:
                        inst["enabled"] = as_bool(value.get("enabled"), True)
                elif key in ("remove_provider_instance", "remove_acp_host"):
                    pid = as_text(value.get("provider_id") if isinstance(value, dict) else value)
                    s["provider_instances"] = [p for p in insts if p["provider_id"] != pid or p["provider_id"] == LOCAL]
                    self.keys.delete(pid)
                elif key == "upsert_provider_instance" and isinstance(value, dict) and value.get("provider_id"):
                    value = {k: v for k, v in value.items() if k not in ("api_key", "has_api_key", "auth_status")}
                    inst = self._instance(as_text(value["provider_id"]))
                    if inst is None:
                        inst = {"provider_id": as_text(value["provider_id"]), "display_name": "", "driver_kind": "byok_http",
                                "command": "", "args": [], "model_id": "", "provider_preset": "", "base_url": "",
                                "enabled": True, "requires_api_key": True, "custom": True, "auth_methods": []}
                        insts.append(inst)
                    inst.update(value)
                elif key == "update_model_storage" and isinstance(value, dict):
                    for k in ("models_dir", "active_tier", "remote_endpoint", "remote_model_id"):
                        if k in value:
                            s["model_storage"][k] = as_text(value[k])
                elif key == "rsi" and isinstance(value, dict):
                    for k in s["rsi"]:
                        if k in value:
                            s["rsi"][k] = value[k]
                elif key in ("upsert_skill", "upsert_kb") and isinstance(value, dict):
                    idk, lst = ("skill_id", s["skills"]) if key == "upsert_skill" else ("kb_id", s["knowledgebases"])
                    ident = as_text(value.get(idk))
                    if ident:
                        item = next((x for x in lst if x[idk] == ident), None)
                        if item is None:
                            item = {idk: ident, "builtin": False}
                            lst.append(item)
                        item.update({k: v for k, v in value.items() if k != "builtin"})
                elif key in ("toggle_skill", "toggle_kb") and isinstance(value, dict):
                    idk, lst = ("skill_id", s["skills"]) if key == "toggle_skill" else ("kb_id", s["knowledgebases"])
                    for item in lst:
                        if item[idk] == as_text(value.get(idk)):
                            item["enabled"] = as_bool(value.get("enabled"), True)
                elif key in ("remove_skill", "remove_kb"):
                    idk = "skill_id" if key == "remove_skill" else "kb_id"
                    lst_key = "skills" if key == "remove_skill" else "knowledgebases"
                    ident = as_text(value.get(idk) if isinstance(value, dict) else value)
                    s[lst_key] = [x for x in s[lst_key] if x[idk] != ident]
                elif key == "update_tool" and isinstance(value, dict):
                    for tool in s["tools"]:
                        if tool["tool_id"] == as_text(value.get("tool_id")):
                            if "enabled" in value:
                                tool["enabled"] = as_bool(value["enabled"], True)
                            if value.get("permission_policy") in ("allow", "ask", "deny"):
                                tool["permission_policy"] = value["permission_policy"]
                elif key == "telemetry" and isinstance(value, dict):
                    for k in s["telemetry"]:
                        if k in value:
                            s["telemetry"][k] = as_bool(value[k])
                elif key == "progressive_learning_enabled":
                    s["progressive_learning_enabled"] = as_bool(value, True)
            self._persist()
        self.send("/agent/settings_response", self.snapshot())

    def set_distill(self, opt_in, allowlist, merge):
        with self.lock:
            rsi = self.settings["rsi"]
            if opt_in is not None:
                rsi["rsi_frontier_distill_opt_in"] = bool(opt_in)
            if isinstance(allowlist, dict):
                current = rsi["rsi_distill_provider_allowlist"] if merge else {pid: False for pid in RSI_IDS}
                current.update({as_text(k): bool(v) for k, v in allowlist.items()})
                rsi["rsi_distill_provider_allowlist"] = current
            self._persist()
            return dict(rsi)

    def _usage_reset(self, req):
        with self.lock:
            host = as_text(req.get("host_id"))
            if host:
                self.usage.pop(host, None)
            else:
                self.usage = {}
            self.store.put("agent_usage", self.usage)
        self.send("/agent/usage_response", self.usage_snapshot())

    def _memory_get(self, req):
        with self.lock:
            if "project_id" in req:
                self.memory_project = as_text(req.get("project_id"))
            snap = self.memory_snapshot()
        self.send("/agent/memory_response", snap)

    def _memory_feedback(self, req):
        with self.lock:
            pid = self.memory_project or "default"
            items = self.memory.setdefault(pid, [])
            action = as_text(req.get("action")).lower()
            if action == "remember" and as_text(req.get("value")).strip():
                items.append({"memory_id": "mem_" + uuid.uuid4().hex[:8], "value": as_text(req["value"]).strip(),
                              "source": "explicit", "confidence": 1.0,
                              "category": as_text(req.get("category")) or "workflow_rule"})
            elif action == "clear":
                items.clear()
            elif action == "forget":
                mid = as_text(req.get("memory_id"))
                self.memory[pid] = [m for m in items if m["memory_id"] != mid]
            self.store.put("agent_memory", self.memory)
            snap = self.memory_snapshot()
        self.send("/agent/memory_response", snap)

    def _login(self, req):
        pid = as_text(req.get("provider_id"))
        with self.lock:
            inst = self._instance(pid)
            if inst is None:
                reply = {"provider_id": pid, "status": "error", "message": "Unknown provider %s" % pid}
            elif inst["driver_kind"] == "acp_stdio":
                if pid not in self.settings["signed_in"]:
                    self.settings["signed_in"].append(pid)
                    self._persist()
                reply = {"provider_id": pid, "status": "authenticated",
                         "message": "Signed in to %s (offline stand-in: no command was run)" % inst["display_name"]}
            elif inst["driver_kind"] == "byok_http":
                reply = {"provider_id": pid, "status": "needs_api_key",
                         "message": "Enter an API key for %s" % inst["display_name"]}
            else:
                reply = {"provider_id": pid, "status": "authenticated", "message": "The local planner needs no sign-in"}
        self.send("/agent/provider/login_response", reply)
        if inst is not None and inst["driver_kind"] == "acp_stdio":
            self.send("/agent/settings_response", self.snapshot())

    def _key_set(self, req):
        pid = as_text(req.get("provider_id"))
        key = as_text(req.get("api_key")).strip()
        with self.lock:
            if key and self._instance(pid) is not None:
                self.keys.put(pid, key)
        self._after_key(pid)

    def _key_delete(self, req):
        pid = as_text(req.get("provider_id"))
        with self.lock:
            self.keys.delete(pid)
        self._after_key(pid)

    def _after_key(self, pid):
        self.send("/agent/settings_response", self.snapshot())
        self.send("/agent/provider/probe_response", self.probe(pid))
        self.send("/agent/providers_response", self.providers())

    def _cancel(self, req):
        rid = as_text(req.get("request_id"))
        with self.lock:
            turn = self.turns.get(rid)
        if turn:
            turn["cancel"].set()
        self.send("/agent/reply", {"request_id": rid, "thread_id": turn["thread_id"] if turn else "default",
                                   "provider_id": turn["provider_id"] if turn else LOCAL, "status": "cancelled",
                                   "reply_text": ""})

    # ---- chat ----

    def start_chat(self, req):
        rid = as_text(req.get("request_id")) or uuid.uuid4().hex
        turn = {"cancel": threading.Event(), "thread_id": as_text(req.get("thread_id")) or "default",
                "provider_id": as_text(req.get("provider_id")) or LOCAL}
        with self.lock:
            self.turns[rid] = turn
        threading.Thread(target=self._chat, args=(rid, req, turn), name="agent-" + rid[:8], daemon=True).start()

    def _chat(self, rid, req, turn):
        try:
            started = time.monotonic()
            reply, stream_text, slow = self.compose_reply(rid, req)
            cancel = turn["cancel"]
            late = "#late" in as_text(req.get("message")).lower()
            if as_bool(req.get("stream", True), True):
                base = {"request_id": rid, "thread_id": reply["thread_id"], "provider_id": LOCAL}
                seq = [0]

                def event(kind, **fields):
                    seq[0] += 1
                    msg = dict(base, seq=seq[0], kind=kind, done=False)
                    msg.update(fields)
                    self.send("/agent/stream", msg)

                first, second = reply["tool_activities"]
                event("tool_call", tool_activity=dict(first, status="in_progress", summary="", elapsed_ms=0))
                event("tool_update", tool_activity=second)
                if late:
                    # a backend that ignores the cancel: no text until it comes, then the whole reply anyway
                    cancel.wait(30.0)
                    self.send("/agent/reply", reply)
                    return
                size = 40 if not slow else max(1, len(stream_text) // 40)
                pieces = [stream_text[i:i + size] for i in range(0, len(stream_text), size)] or [""]
                gap = (10.0 / len(pieces)) if slow else 0.025
                for piece in pieces:
                    if cancel.wait(gap):
                        return
                    event("text", delta=piece)
                event("usage", usage=reply["usage"])
                event("text", delta="", done=True)
            if cancel.is_set():
                return
            latency = max(1, int((time.monotonic() - started) * 1000))
            reply["usage"]["latency_ms"] = latency
            with self.lock:
                tracking = self.settings["telemetry"]["usage_tracking_local_enabled"]
            if tracking:
                usage = reply["usage"]
                self._record_usage(usage["input_tokens"], usage["output_tokens"], len(reply["daw_actions"]), latency)
            self.send("/agent/reply", reply)
        finally:
            with self.lock:
                self.turns.pop(rid, None)

    def compose_reply(self, rid, req):
        message = as_text(req.get("message"))
        lower = message.lower()
        ctx = req.get("session_context") if isinstance(req.get("session_context"), dict) else {}
        daw = ctx.get("daw_state") if isinstance(ctx.get("daw_state"), dict) else {}
        provider = as_text(req.get("provider_id")) or LOCAL
        genre = as_text(req.get("genre") or ctx.get("genre") or daw.get("genre")) or "auto"
        bpm = max(0, as_int(req.get("bpm") or ctx.get("bpm") or daw.get("bpm"), 0))
        project = as_text(req.get("project_id")) or self.memory_project or "default"
        with self.lock:
            tools = {t["tool_id"]: t for t in self.settings["tools"]}
            disabled = {tid for tid, t in tools.items() if not t.get("enabled", True) or t.get("permission_policy") == "deny"}
            memories = list(self.memory.get(project, []))
            learning = self.settings["progressive_learning_enabled"]
        notes = []
        status = "ok"
        fallback_used, fallback_reason, auth_methods = False, "", []
        turn_provider = provider
        if provider != LOCAL or "#fallback" in lower or "#auth" in lower or "#missingkey" in lower:
            # the directives act out a turn for a demo provider when the local planner was asked; the
            # reply names that provider, as its sign-in or key is what the turn needs
            asked = provider
            if provider == LOCAL:
                asked = "demo_byok" if "#missingkey" in lower else "demo_acp" if "#auth" in lower else "demo_remote"
            turn_provider = asked
            inst = self._instance(asked)
            fallback_used = True
            fallback_reason = "%s is not reachable from the offline stand-in" % asked
            with self.lock:
                auth = self._auth_status(inst) if inst else ""
            if "#auth" in lower or (inst and inst["driver_kind"] == "acp_stdio" and auth in ("auth_required", "not_installed")):
                status = "auth_required"
                auth_methods = copy.deepcopy((inst or DEMO_ACP).get("auth_methods") or DEMO_ACP["auth_methods"])
            elif "#missingkey" in lower or (inst and inst["driver_kind"] == "byok_http"
                                             and auth in ("missing_key", "keyring_locked")):
                status = "missing_key"
        daw_actions = []
        suggested_bars = 0
        tempo_named = 0
        verifier_diag = None
        if message.startswith("[STEM REFINE REQUEST]"):
            reply_text = replies.stem_refine_reply(message, genre)
        else:
            plan = planner.plan_message(message, ctx, disabled)
            daw_actions = plan.actions
            notes.extend(plan.notes)
            suggested_bars = plan.bars
            tempo_named = plan.bpm
            daw_actions, verifier_diag = replies.apply_directives(lower, daw, genre, daw_actions)
            if daw_actions:
                reply_text = "Here is what I'll change:\n" + "\n".join("- " + a["summary"] for a in daw_actions)
            else:
                reply_text = planner.HELP_TEXT
            if notes:
                reply_text += "\n" + "\n".join("Note: " + n for n in notes)
        if learning:
            learned = replies.learned_rule(message)
            if learned:
                with self.lock:
                    items = self.memory.setdefault(project, [])
                    if not any(m["value"] == learned for m in items):
                        items.append({"memory_id": "mem_" + uuid.uuid4().hex[:8], "value": learned,
                                      "source": "learned", "confidence": 0.6, "category": "workflow_rule"})
                        self.store.put("agent_memory", self.memory)
        applied = [m["memory_id"] for m in memories]
        if "#memory" in lower:
            reply_text += "\n[memory: %s]" % ("; ".join(m["value"] for m in memories) or "none stored")
        stream_text = reply_text
        if "#big" in lower:
            filler = "This is a long offline reply used to exercise chunked delivery. "
            reply_text = reply_text + "\n" + filler * (200000 // len(filler))
        suggested_prompt = replies.suggest_prompt(genre, tempo_named or bpm, message)
        snapshot_summary = "%d tracks, %d FX buses" % (len(daw.get("tracks") or []), len(daw.get("fx_buses") or []))
        call_id = "plan_" + uuid.uuid4().hex[:8]
        activities = [
            {"tool_call_id": call_id, "title": "Read project snapshot", "name": "read_daw_state", "kind": "tool",
             "status": "completed", "summary": "", "elapsed_ms": 0},
            {"tool_call_id": call_id, "title": "Read project snapshot", "name": "read_daw_state", "kind": "tool",
             "status": "completed", "summary": snapshot_summary, "elapsed_ms": 3},
        ]
        cards = [{"action_id": "gen_1", "action_type": "generate", "label": "Generate This",
                  "description": "Generate a new arrangement from the suggested prompt",
                  "requires_confirmation": False, "undoable": True,
                  "params": {"prompt": suggested_prompt, "negative_prompt": "", "genre": genre if genre != "auto" else "",
                             "bpm": tempo_named or bpm, "bars": suggested_bars}}]
        if tempo_named and not any(a["tool_name"] == "set_bpm" for a in daw_actions):
            cards.append({"action_id": "bpm_1", "action_type": "set_bpm", "label": "Set %d BPM" % tempo_named,
                          "description": "Change the project tempo", "requires_confirmation": False, "undoable": True,
                          "params": {"prompt": "", "negative_prompt": "", "genre": "", "bpm": tempo_named, "bars": 0}})
        inp, out = replies.tokens(message), replies.tokens(reply_text)
        usage = {"provider_id": LOCAL, "acp_host_id": LOCAL, "model_id": MODEL, "input_tokens": inp,
                 "output_tokens": out, "cached_tokens": 0, "reasoning_tokens": 0, "total_tokens": inp + out,
                 "estimated_cost_usd": 0.0, "latency_ms": 1, "estimated": True}
        reply = {
            "request_id": rid, "thread_id": as_text(req.get("thread_id")) or "default", "provider_id": turn_provider,
            "provider_name": "Orvane Local Planner", "agency_mode": as_text(req.get("agency_mode")) or "one_click",
            "reply_text": reply_text, "suggested_prompt": suggested_prompt, "suggested_negative_prompt": "",
            "suggested_action": "generate", "suggested_genre": genre if genre != "auto" else "",
            "suggested_bpm": tempo_named or 0, "suggested_bars": suggested_bars, "tool_notes": notes,
            "tool_activities": activities, "action_cards": cards, "daw_actions": daw_actions, "usage": usage,
            "memory_applied": applied, "streamed": as_bool(req.get("stream", True), True), "status": status,
            "actual_provider_id": LOCAL, "actual_model_id": MODEL, "fallback_used": fallback_used,
            "fallback_reason": fallback_reason, "auth_methods": auth_methods, "rsi_proposals": [],
        }
        if verifier_diag:
            reply["verifier_diagnostic"] = verifier_diag
        return reply, stream_text, "#slow" in lower

    def _record_usage(self, inp, out, tool_calls, latency_ms):
        with self.lock:
            h = self.usage.setdefault(LOCAL, {"turn_count": 0, "total_tokens": 0, "input_tokens": 0,
                                              "output_tokens": 0, "tool_call_count": 0, "avg_latency_ms": 0,
                                              "models": {}})
            h["avg_latency_ms"] = int(round((h["avg_latency_ms"] * h["turn_count"] + latency_ms) / (h["turn_count"] + 1)))
            h["turn_count"] += 1
            h["input_tokens"] += inp
            h["output_tokens"] += out
            h["total_tokens"] += inp + out
            h["tool_call_count"] += tool_calls + 1
            m = h["models"].setdefault(MODEL, {"turns": 0, "total_tokens": 0, "input_tokens": 0, "output_tokens": 0})
            m["turns"] += 1
            m["input_tokens"] += inp
            m["output_tokens"] += out
            m["total_tokens"] += inp + out
            self.store.put("agent_usage", self.usage)
