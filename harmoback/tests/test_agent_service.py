import json
import os
import sys
import unittest

from harmoback.tests.support import SharedBackendTest

TRACKS = [{"index": 0, "name": "Drums", "track_type": "midi", "note_count": 40},
          {"index": 1, "name": "Bass", "track_type": "midi", "note_count": 12},
          {"index": 2, "name": "Keys", "track_type": "midi", "note_count": 30},
          {"index": 3, "name": "Lead", "track_type": "midi", "note_count": 20},
          {"index": 4, "name": "Vox Take", "track_type": "audio", "note_count": 0}]
CONTEXT = {"attached": True, "bpm": 90, "key": "A minor", "genre": "lofi", "bars": 8, "tracks": [t["name"] for t in TRACKS],
           "daw_state": {"bpm": 90, "key": "A minor", "genre": "lofi", "bars": 8, "mastering_preset": "Clean",
                         "tracks": TRACKS,
                         "fx_buses": [{"bus": "master", "units": [{"type": "compressor", "display_name": "Compressor",
                                                                   "enabled": True}]}]}}
REPLY_KEYS = ["request_id", "thread_id", "provider_id", "provider_name", "agency_mode", "reply_text", "suggested_prompt",
              "suggested_negative_prompt", "suggested_action", "suggested_genre", "suggested_bpm", "suggested_bars",
              "tool_notes", "tool_activities", "action_cards", "daw_actions", "usage", "memory_applied", "streamed",
              "status", "actual_provider_id", "actual_model_id", "fallback_used", "fallback_reason", "auth_methods",
              "rsi_proposals"]


class AgentTestBase(SharedBackendTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.counter = 0

    def chat(self, message, stream=False, timeout=5, **fields):
        type(self).counter += 1
        rid = "req%04d" % self.counter
        req = {"request_id": rid, "schema_version": 1, "thread_id": "t1", "provider_id": "orvane_local",
               "mode": "chat", "agency_mode": "one_click", "message": message, "stream": stream,
               "session_context": CONTEXT}
        req.update(fields)
        start = self.backend.mark()
        self.backend.send("/agent/chat", req)
        reply = self.backend.wait_for("/agent/reply", lambda m: m.json.get("request_id") == rid, timeout, start)
        self.assertIsNotNone(reply, "no reply to %r" % message)
        return reply.json, start


class PlannerTest(AgentTestBase):
    def test_plain_requests_map_to_daw_tools(self):
        cases = [
            ("set the tempo to 96", "set_bpm", {"bpm": 96}, "project"),
            ("make it 128 bpm", "set_bpm", {"bpm": 128}, "project"),
            ("make the bass louder", "set_track_volume", {"track": 1, "delta_db": 3.0}, "mixer"),
            ("drums down 4 db", "set_track_volume", {"track": 0, "delta_db": -4.0}, "mixer"),
            ("mute the drums", "set_track_mute", {"track": 0, "muted": True}, "mixer"),
            ("unmute the drums", "set_track_mute", {"track": 0, "muted": False}, "mixer"),
            ("solo the lead", "set_track_solo", {"track": 3, "solo": True}, "mixer"),
            ("pan the keys left", "set_track_pan", {"track": 2, "pan": -0.5}, "mixer"),
            ("widen the lead", "set_track_stereo_width", {"track": 3, "width": 1.5}, "mixer"),
            ("narrow the bass", "set_track_stereo_width", {"track": 1, "width": 0.5}, "mixer"),
            ("transpose the keys up 2", "transpose_track_notes", {"track": 2, "semitones": 2}, "notes"),
            ("transpose the lead down 3", "transpose_track_notes", {"track": 3, "semitones": -3}, "notes"),
            ("quantize the lead", "quantize_track_notes", {"track": 3, "grid_beats": 0.25, "strength": 1}, "notes"),
            ("play the drums softer", "scale_track_velocity", {"track": 0, "factor": 0.8}, "notes"),
            ("hit the bass harder", "scale_track_velocity", {"track": 1, "factor": 1.2}, "notes"),
            ("put it in F# minor", "set_key", {"key": "F# minor"}, "project"),
            ("make it 16 bars", "set_bars", {"bars": 16}, "project"),
            ("bypass compressor on master", "set_fx_enabled", {"bus": "master", "fx": "compressor", "enabled": False},
             "fx"),
            ("set threshold of compressor on master to -12", "set_fx_param",
             {"bus": "master", "fx": "compressor", "param": "threshold", "value": -12.0}, "fx"),
            ("mastering warm", "set_mastering_preset", {"preset": "Warm"}, "project"),
        ]
        for message, tool, params, category in cases:
            with self.subTest(message):
                reply, _ = self.chat(message)
                self.assertEqual(len(reply["daw_actions"]), 1, reply["daw_actions"])
                action = reply["daw_actions"][0]
                self.assertEqual((action["tool_name"], action["params"], action["category"]), (tool, params, category))
                self.assertEqual(action["action_id"], "a1")
                self.assertTrue(action["summary"])
                self.assertEqual(reply["status"], "ok")

    def test_a_track_named_by_number_is_planned_and_a_missing_one_passed_on(self):
        # The project's own track by its number; one it does not have goes on by the user's words.
        cases = [
            ("mute track 2", "set_track_mute", {"track": 1, "muted": True}, "track_1"),
            ("mute track 9", "set_track_mute", {"track": "Track 9", "muted": True}, "Track 9"),
            ("solo track 12", "set_track_solo", {"track": "Track 12", "solo": True}, "Track 12"),
            ("transpose track 9 up 2", "transpose_track_notes", {"track": "Track 9", "semitones": 2}, "Track 9"),
            ("make track 9 louder", "set_track_volume", {"track": "Track 9", "delta_db": 3.0}, "Track 9"),
        ]
        for message, tool, params, target in cases:
            with self.subTest(message):
                reply, _ = self.chat(message)
                self.assertEqual([(a["tool_name"], a["params"], a["target"]) for a in reply["daw_actions"]],
                                 [(tool, params, target)])

    def test_two_requests_in_one_message(self):
        reply, _ = self.chat("mute the drums and solo the bass")
        self.assertEqual([(a["action_id"], a["tool_name"], a["params"]["track"]) for a in reply["daw_actions"]],
                         [("a1", "set_track_mute", 0), ("a2", "set_track_solo", 1)])

    def test_unmappable_request_gets_help_and_no_action(self):
        for message in ("write me a sad song about rain", "make the tuba louder", "transpose the keys",
                        "quantize the vox take"):
            with self.subTest(message):
                reply, _ = self.chat(message)
                self.assertEqual(reply["daw_actions"], [])
                self.assertIn("set the tempo to 96", reply["reply_text"])
                self.assertTrue(reply["suggested_prompt"])
                self.assertEqual(reply["action_cards"][0]["action_type"], "generate")

    def test_reply_carries_every_key_and_the_local_planner_identity(self):
        reply, _ = self.chat("set the tempo to 96")
        for key in REPLY_KEYS:
            self.assertIn(key, reply)
        self.assertEqual((reply["thread_id"], reply["actual_provider_id"], reply["actual_model_id"]),
                         ("t1", "orvane_local", "orvane_local_planner"))
        self.assertFalse(reply["fallback_used"])
        self.assertFalse(reply["streamed"])
        usage = reply["usage"]
        self.assertEqual(usage["input_tokens"], 5)  # ceil(19 / 4)
        self.assertEqual(usage["total_tokens"], usage["input_tokens"] + usage["output_tokens"])
        self.assertEqual([a["status"] for a in reply["tool_activities"]], ["completed", "completed"])
        self.assertEqual(reply["tool_activities"][1]["summary"], "5 tracks, 1 FX buses")

    def test_streamed_turn_sends_events_in_order_then_the_reply(self):
        reply, start = self.chat("mute the drums", stream=True)
        events = [m.json for m in self.backend.since(start, "/agent/stream") if m.json["request_id"] == reply["request_id"]]
        kinds = [e["kind"] for e in events]
        self.assertEqual(kinds[:2], ["tool_call", "tool_update"])
        self.assertEqual(kinds[-2:], ["usage", "text"])
        self.assertTrue(events[-1]["done"])
        self.assertFalse(any(e["done"] for e in events[:-1]))
        self.assertEqual([e["seq"] for e in events], list(range(1, len(events) + 1)))
        self.assertEqual(events[0]["tool_activity"]["status"], "in_progress")
        self.assertEqual(events[0]["tool_activity"]["tool_call_id"], events[1]["tool_activity"]["tool_call_id"])
        self.assertRegex(events[0]["tool_activity"]["tool_call_id"], r"^plan_[0-9a-f]{8}$")
        text = "".join(e["delta"] for e in events if e["kind"] == "text")
        self.assertEqual(text, reply["reply_text"])
        self.assertTrue(reply["streamed"])

    def test_directives(self):
        cases = [
            ("#actions=20 lower everything", lambda r: len(r["daw_actions"]) == 20),
            ("#destructive", lambda r: r["daw_actions"][-1]["tool_name"] == "delete_track"),
            ("#sandbox", lambda r: r["daw_actions"][-1]["params"] == {"script": "console.log('hi')", "title": "Demo",
                                                                       "network": "offline", "timeout_s": 5}),
            ("#verifier", lambda r: r["verifier_diagnostic"]["faults"][0]["gate_id"] == "kick_density"),
            ("#auth", lambda r: r["status"] == "auth_required" and r["auth_methods"] and r["fallback_used"]
                      and r["provider_id"] == "demo_acp"),
            ("#missingkey", lambda r: r["status"] == "missing_key" and r["provider_id"] == "demo_byok"),
            ("#fallback", lambda r: r["fallback_used"] and r["status"] == "ok"),
            ("#memory", lambda r: "[memory:" in r["reply_text"]),
        ]
        for message, check in cases:
            with self.subTest(message):
                reply, _ = self.chat(message)
                self.assertTrue(check(reply), json.dumps(reply)[:800])

    def test_other_providers_fall_back_to_the_local_planner(self):
        cases = [("demo_acp", "auth_required"), ("demo_byok", "missing_key"), ("someone_else", "ok")]
        for provider, status in cases:
            with self.subTest(provider):
                reply, _ = self.chat("mute the drums", provider_id=provider)
                self.assertEqual((reply["status"], reply["actual_provider_id"], reply["fallback_used"]),
                                 (status, "orvane_local", True))
                self.assertEqual(reply["fallback_reason"], "%s is not reachable from the offline stand-in" % provider)
                self.assertEqual(reply["provider_id"], provider)
                self.assertEqual(len(reply["daw_actions"]), 1)

    def test_stem_refine_request(self):
        template = ("[STEM REFINE REQUEST]\nGenre: lofi\nTempo: 90 BPM\nTarget Stem: Neural Bass (Role: bass)\n"
                    "Bar Range: Bars 1-8 (8 bars)\nCurrent Conditioning Mode: rhythm_bed\n"
                    "Producer Direction: %s\n\n"
                    "- Default STEM_MODE: prompt_only for melodic solo roles (brass, lead, solo, strings, woodwinds, "
                    "guitar, synth_lead) unless the user explicitly requests drums+bass pocket lock (drums_bass_only).\n")
        for direction, mode in (("warmer and rounder", "prompt_only"), ("lock it with the drums+bass", "drums_bass_only")):
            with self.subTest(direction):
                reply, _ = self.chat(template % direction)
                lines = reply["reply_text"].splitlines()
                self.assertTrue(lines[-2].startswith("STEM_PROMPT: bass"), lines)
                self.assertTrue(lines[-2].endswith("dry close-mic studio recording"))
                self.assertEqual(lines[-1], "STEM_MODE: " + mode)
                self.assertEqual(reply["daw_actions"], [])

    def test_cancel_ends_a_slow_turn(self):
        b = self.backend
        start = b.mark()
        b.send("/agent/chat", {"request_id": "slow1", "message": "#slow mute the drums", "stream": True,
                               "session_context": CONTEXT})
        self.assertIsNotNone(b.wait_for("/agent/stream", lambda m: m.json.get("kind") == "text", 3, start))
        b.send("/agent/cancel", {"schema_version": 1, "request_id": "slow1"})
        reply = b.wait_for("/agent/reply", lambda m: m.json.get("request_id") == "slow1", 2, start)
        self.assertEqual((reply.json["status"], reply.json["reply_text"]), ("cancelled", ""))
        self.assertIsNone(b.wait_for("/agent/reply", lambda m: m.json.get("status") == "ok"
                                     and m.json.get("request_id") == "slow1", 1.0, start))

    def test_a_late_turn_sends_no_text_and_replies_in_full_after_its_cancel(self):
        b = self.backend
        start = b.mark()
        b.send("/agent/chat", {"request_id": "late1", "message": "#late mute the drums", "stream": True,
                               "session_context": CONTEXT})
        self.assertIsNotNone(b.wait_for("/agent/stream", lambda m: m.json.get("kind") == "tool_update", 3, start))
        self.assertIsNone(b.wait_for("/agent/stream", lambda m: m.json.get("kind") == "text", 0.5, start))
        b.send("/agent/cancel", {"schema_version": 1, "request_id": "late1"})
        late = b.wait_for("/agent/reply", lambda m: m.json.get("request_id") == "late1"
                          and m.json.get("status") == "ok", 5, start)
        self.assertIsNotNone(late)
        self.assertEqual(len(late.json["daw_actions"]), 1)


class SettingsTest(AgentTestBase):
    def update(self, payload):
        return self.backend.request("/agent/settings/update", payload, "/agent/settings_response").json

    def test_snapshot_shape(self):
        s = self.backend.request("/agent/settings/get", "{}", "/agent/settings_response").json
        for key in ("schema_version", "provider_instances", "model_storage", "rsi", "rsi_model_status", "skills",
                    "knowledgebases", "tools", "telemetry", "progressive_learning_enabled"):
            self.assertIn(key, s)
        kinds = [p["driver_kind"] for p in s["provider_instances"]]
        self.assertEqual(kinds[:3], ["orvane_local", "acp_stdio", "byok_http"])
        self.assertEqual(len(s["tools"]), 16)
        self.assertEqual((s["rsi"]["rsi_fast_local_best_of_n"], s["rsi"]["rsi_daily_token_cap"]), (2, 250000))
        self.assertEqual(sorted(s["rsi"]["rsi_distill_provider_allowlist"].values()), [False] * 7)
        self.assertIn("claude_acp", s["rsi"]["rsi_distill_provider_allowlist"])
        self.assertEqual([t["tier_id"] for t in s["model_storage"]["tiers"]], ["local_e4b", "local_26b", "remote_http"])

    def test_update_keys_show_in_the_next_snapshot(self):
        import os
        models = os.path.join(self.backend.tmp, "models")
        os.makedirs(models)
        with open(os.path.join(models, "tiny.gguf"), "wb") as fh:
            fh.write(b"\0" * (1 << 20))
        cases = [
            ({"toggle_provider_instance": {"provider_id": "demo_byok", "enabled": False}},
             lambda s: [p for p in s["provider_instances"] if p["provider_id"] == "demo_byok"][0]["auth_status"] == "disabled"),
            ({"update_tool": {"tool_id": "set_bpm", "enabled": False, "permission_policy": "deny"}},
             lambda s: [t for t in s["tools"] if t["tool_id"] == "set_bpm"][0]["permission_policy"] == "deny"),
            ({"upsert_skill": {"skill_id": "s1", "name": "Mine", "description": "d", "enabled": True,
                               "prompt_instructions": "x"}},
             lambda s: any(k["skill_id"] == "s1" and not k["builtin"] for k in s["skills"])),
            ({"remove_skill": "s1"}, lambda s: not any(k["skill_id"] == "s1" for k in s["skills"])),
            ({"upsert_kb": {"kb_id": "k1", "name": "K", "description": "", "enabled": True, "kind": "folder",
                            "path_or_uri": "/x"}}, lambda s: any(k["kb_id"] == "k1" for k in s["knowledgebases"])),
            ({"telemetry": {"usage_tracking_local_enabled": True, "external_telemetry_opt_in": True,
                            "include_prompt_content": False}}, lambda s: s["telemetry"]["external_telemetry_opt_in"]),
            ({"progressive_learning_enabled": False}, lambda s: s["progressive_learning_enabled"] is False),
            ({"update_model_storage": {"models_dir": models, "active_tier": "local_e4b", "remote_endpoint": "",
                                       "remote_model_id": ""}},
             lambda s: [m["size_mb"] for m in s["model_storage"]["discovered_models"]] == [1.0]),
            ({"something_new": 1}, lambda s: s["schema_version"] == 1),
        ]
        for payload, check in cases:
            with self.subTest(next(iter(payload))):
                self.assertTrue(check(self.update(payload)))
        reply, _ = self.chat("set the tempo to 96")
        self.assertEqual(reply["daw_actions"], [])
        self.assertIn("disabled", reply["reply_text"])
        self.assertEqual([c["action_type"] for c in reply["action_cards"]], ["generate", "set_bpm"])
        self.update({"update_tool": {"tool_id": "set_bpm", "enabled": True, "permission_policy": "allow"}})
        self.update({"progressive_learning_enabled": True})

    def test_usage_counts_and_resets(self):
        b = self.backend
        b.request("/agent/usage/reset", "{}", "/agent/usage_response")
        self.chat("mute the drums")
        self.chat("solo the lead")
        u = b.request("/agent/usage/get", "{}", "/agent/usage_response").json
        self.assertEqual(u["totals"]["turn_count"], 2)
        self.assertEqual(u["hosts"][0]["acp_host_id"], "orvane_local")
        self.assertEqual(u["hosts"][0]["models"]["orvane_local_planner"]["turns"], 2)
        self.assertGreater(u["hosts"][0]["avg_latency_ms"], 0)
        self.assertEqual(u["totals"]["total_tokens"], u["totals"]["input_tokens"] + u["totals"]["output_tokens"])
        self.update({"telemetry": {"usage_tracking_local_enabled": False}})
        self.chat("mute the drums")
        u = b.request("/agent/usage/get", "{}", "/agent/usage_response").json
        self.assertEqual(u["totals"]["turn_count"], 2)
        self.update({"telemetry": {"usage_tracking_local_enabled": True}})
        u = b.request("/agent/usage/reset", {"host_id": "orvane_local"}, "/agent/usage_response").json
        self.assertEqual((u["totals"]["turn_count"], u["hosts"]), (0, []))

    def test_memory_follows_the_last_project(self):
        b = self.backend
        self.assertEqual(b.request("/agent/memory/get", {"project_id": "p1"}, "/agent/memory_response").json,
                         {"project_id": "p1", "memories": []})
        m = b.request("/agent/memory/feedback", {"action": "remember", "value": "Keep drums dry",
                                                 "category": "workflow_rule"}, "/agent/memory_response").json
        self.assertEqual([(x["value"], x["source"]) for x in m["memories"]], [("Keep drums dry", "explicit")])
        reply, _ = self.chat("always sidechain the pad", project_id="p1")
        self.assertEqual(reply["memory_applied"], [m["memories"][0]["memory_id"]])
        m = b.request("/agent/memory/get", {"project_id": "p1"}, "/agent/memory_response").json
        self.assertEqual([(x["source"], x["confidence"]) for x in m["memories"]], [("explicit", 1.0), ("learned", 0.6)])
        m = b.request("/agent/memory/feedback", {"action": "forget", "memory_id": m["memories"][0]["memory_id"]},
                      "/agent/memory_response").json
        self.assertEqual(len(m["memories"]), 1)
        m = b.request("/agent/memory/feedback", {"action": "clear"}, "/agent/memory_response").json
        self.assertEqual(m["memories"], [])
        other = b.request("/agent/memory/get", {"project_id": "p2"}, "/agent/memory_response").json
        self.assertEqual(other["project_id"], "p2")

    def test_providers_probe_login_registry_and_browser_info(self):
        b = self.backend
        providers = b.request("/agent/providers", "{}", "/agent/providers_response").json["providers"]
        self.assertEqual(providers[0]["provider_id"], "orvane_local")
        self.assertTrue(providers[0]["available"])
        cases = [("orvane_local", True, "ready"), ("demo_acp", False, "not_installed"), ("nobody", False, "unknown")]
        for pid, available, status in cases:
            with self.subTest(probe=pid):
                p = b.request("/agent/provider/probe", {"provider_id": pid}, "/agent/provider/probe_response",
                              lambda m: m.json.get("provider_id") == pid).json
                self.assertEqual((p["available"], p["auth_status"]), (available, status))
                self.assertGreater(p["latency_ms"], 0)
        start = b.mark()
        b.send("/agent/provider/login", {"provider_id": "demo_acp", "method_id": "terminal_login"})
        login = b.wait_for("/agent/provider/login_response", timeout=3, start=start).json
        self.assertEqual((login["provider_id"], login["status"]), ("demo_acp", "authenticated"))
        self.assertIsNotNone(b.wait_for("/agent/settings_response", timeout=3, start=start))
        login = b.request("/agent/provider/login", {"provider_id": "demo_byok", "method_id": ""},
                          "/agent/provider/login_response").json
        self.assertEqual(login["status"], "needs_api_key")
        # a custom ACP host whose command exists walks auth_required -> sign-in -> ready
        b.request("/agent/settings/update", {"upsert_provider_instance": {
            "provider_id": "custom_acp", "display_name": "Custom", "driver_kind": "acp_stdio",
            "command": os.path.basename(sys.executable), "args": [], "requires_api_key": False}},
            "/agent/settings_response")
        probe = lambda: b.request("/agent/provider/probe", {"provider_id": "custom_acp"},
                                  "/agent/provider/probe_response").json
        first = probe()
        self.assertEqual(first["auth_status"], "auth_required")
        self.assertTrue(first["auth_methods"] == [] or first["auth_methods"][0]["id"])
        b.request("/agent/provider/login", {"provider_id": "custom_acp", "method_id": ""}, "/agent/provider/login_response")
        self.assertEqual(probe()["auth_status"], "ready")
        entries = b.request("/agent/registry/get", "{}", "/agent/registry_response").json["entries"]
        self.assertEqual({e["driver_kind"] for e in entries}, {"acp_stdio", "byok_http"})
        self.assertTrue(all(e["installed"] is False for e in entries))
        info = b.request("/agent/browser/info", "{}", "/agent/browser/info_response").json
        # The pages are served on a port of the test's own, named in every address.
        self.assertRegex(info["docs_url"], r"^http://127\.0\.0\.1:\d+/docs$")
        self.assertEqual(info["sandbox_url"], info["sandbox_origin"] + "/sandbox")


class ChunkedAgentTest(AgentTestBase):
    extra = ("--no-fluidsynth", "--chunk-agent", "300")

    def reassemble(self, start, inner):
        parts = {}
        for m in self.backend.since(start, "/agent/chunk"):
            address, mid, index, count, text = m.args[:5]
            self.assertIsInstance(index, int)
            self.assertLessEqual(count, 512)
            if address == inner:
                parts.setdefault(mid, {})[index] = (count, text)
        done = [p for p in parts.values() if len(p) == next(iter(p.values()))[0]]
        return [json.loads("".join(p[i][1] for i in sorted(p))) for p in done]

    def test_forced_chunking_reassembles_to_the_reply(self):
        b = self.backend
        start = b.mark()
        b.send("/agent/chat", {"request_id": "ch1", "message": "mute the drums", "stream": False,
                               "session_context": CONTEXT})
        self.assertIsNotNone(b.wait_for("/agent/chunk", timeout=5, start=start))

        def complete():
            replies = self.reassemble(start, "/agent/reply")
            return replies[0] if replies else None
        from harmoback.tests.support import wait_until
        reply = wait_until(complete, 5)
        self.assertEqual(reply["daw_actions"][0]["tool_name"], "set_track_mute")
        self.assertEqual(b.since(start, "/agent/reply"), [])

    def test_every_reply_comes_from_the_port_the_service_listens_on(self):
        # The app hears only that port, so a pong, a reply or any part sent from another socket is lost.
        b = self.backend
        start = b.mark()
        self.assertIsNotNone(b.request("/ping", "", "/pong"))
        b.send("/agent/chat", {"request_id": "port1", "message": "mute the drums", "stream": True,
                               "session_context": CONTEXT})
        from harmoback.tests.support import wait_until
        self.assertTrue(wait_until(lambda: self.reassemble(start, "/agent/reply"), 5))
        sent = b.since(start)
        self.assertGreater(len(sent), 2)
        self.assertEqual({m.source_port for m in sent}, {b.port})

    def test_big_reply_goes_out_in_parts_within_datagram_limits(self):
        b = self.backend
        start = b.mark()
        b.send("/agent/chat", {"request_id": "big1", "message": "#big", "stream": False, "session_context": CONTEXT})
        from harmoback.tests.support import wait_until
        reply = wait_until(lambda: (self.reassemble(start, "/agent/reply") or [None])[0], 10)
        self.assertIsNotNone(reply)
        self.assertGreater(len(reply["reply_text"]), 190000)


if __name__ == "__main__":
    unittest.main()


class InstalledAcpHostsTest(AgentTestBase):
    extra = ("--no-fluidsynth", "--acp-installed")

    def test_demo_host_walks_sign_in_to_ready(self):
        b = self.backend
        probe = lambda: b.request("/agent/provider/probe", {"provider_id": "demo_acp"},
                                  "/agent/provider/probe_response",
                                  lambda m: m.json.get("provider_id") == "demo_acp").json
        first = probe()
        self.assertEqual(first["auth_status"], "auth_required")
        self.assertEqual(first["auth_methods"][0]["id"], "terminal_login")
        snap = b.request("/agent/settings/get", "{}", "/agent/settings_response").json
        host = next(p for p in snap["provider_instances"] if p["provider_id"] == "demo_acp")
        self.assertEqual(host["auth_status"], "auth_required")
        entries = b.request("/agent/registry/get", "{}", "/agent/registry_response").json["entries"]
        self.assertEqual([e["installed"] for e in entries if e["driver_kind"] == "acp_stdio"], [True])
        b.request("/agent/provider/login", {"provider_id": "demo_acp", "method_id": "terminal_login"},
                  "/agent/provider/login_response")
        self.assertEqual(probe()["auth_status"], "ready")
