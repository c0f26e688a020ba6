import json
import os
import socket
import unittest
import wave

from harmoback.tests.support import Backend, SharedBackendTest, wait_until

SECRET = "sk-harmoback-test-7f3a9c1e5d"


class HttpGuardTest(SharedBackendTest):
    def test_guards_refuse_pages_and_foreign_hosts(self):
        body = json.dumps({"jsonrpc": "2.0", "id": 1, "method": "rsi/model_status", "params": {}})
        port = self.backend.http_port
        cases = [
            ("origin header", {"Origin": "http://127.0.0.1:%d" % port}, "/", 403),
            ("null origin", {"Origin": "null"}, "/", 403),
            ("foreign host", {"Host": "evil.example:%d" % port}, "/", 403),
            ("rebinding host without port", {"Host": "localhost"}, "/", 403),
            ("form content type", {"Content-Type": "application/x-www-form-urlencoded"}, "/", 403),
            ("text content type", {"Content-Type": "text/plain"}, "/", 403),
            ("no content type", {"Content-Type": None}, "/", 403),
            ("plain call", {}, "/", 200),
            ("localhost host", {"Host": "localhost:%d" % port}, "/", 200),
            ("charset parameter", {"Content-Type": "application/json; charset=utf-8"}, "/", 200),
            ("catalog path", {}, "/jsonrpc", 200),
            ("other path", {}, "/admin", 404),
        ]
        for name, headers, path, status in cases:
            with self.subTest(name):
                got, text = self.backend.rpc_raw(body, headers, path)
                self.assertEqual(got, status, text)
                if status == 200:
                    self.assertEqual(json.loads(text)["result"]["active_version"], "standin-e4b-1")

    def test_cross_origin_post_cannot_smuggle_a_second_request(self):
        port = self.backend.http_port
        target = os.path.join(self.backend.tmp, "smuggled")
        inner = json.dumps({"jsonrpc": "2.0", "id": 9, "method": "rsi/export_distill_bundle",
                            "params": {"schema_version": 1, "bundle_id": "x", "output_dir": target}})
        inner_request = ("POST / HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nContent-Type: application/json\r\n"
                         "Content-Length: %d\r\n\r\n%s" % (port, len(inner), inner)).encode()
        outer = ("POST / HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nOrigin: http://evil.example\r\n"
                 "Content-Type: text/plain\r\nContent-Length: %d\r\n\r\n" % (port, len(inner_request))).encode()
        with socket.create_connection(("127.0.0.1", port), timeout=5) as sock:
            sock.sendall(outer + inner_request)
            received = b""
            while True:
                chunk = sock.recv(65536)
                if not chunk:
                    break
                received += chunk
        self.assertTrue(received.startswith(b"HTTP/1.1 403"), received)
        self.assertEqual(received.count(b"HTTP/1.1 "), 1, received)
        self.assertFalse(os.path.exists(target))

    def test_no_cors_headers_are_sent(self):
        import http.client
        conn = http.client.HTTPConnection("127.0.0.1", self.backend.http_port, timeout=5)
        conn.request("POST", "/", json.dumps({"jsonrpc": "2.0", "id": 1, "method": "rsi/model_status"}),
                     {"Content-Type": "application/json"})
        resp = conn.getresponse()
        resp.read()
        conn.close()
        self.assertFalse([h for h in resp.getheaders() if h[0].lower().startswith("access-control")])

    def test_protocol_errors(self):
        cases = [
            ("unknown method", json.dumps({"jsonrpc": "2.0", "id": 4, "method": "no/such", "params": {}}), 4, -32601),
            ("bad json", "{not json", None, -32700),
            ("params not an object", json.dumps({"jsonrpc": "2.0", "id": 5, "method": "get_status", "params": [1]}), 5,
             -32602),
            ("missing task id", json.dumps({"jsonrpc": "2.0", "id": 6, "method": "get_status", "params": {}}), 6, -32602),
            ("not an object", "[1, 2]", None, -32600),
        ]
        for name, body, rid, code in cases:
            with self.subTest(name):
                status, text = self.backend.rpc_raw(body)
                self.assertEqual(status, 200)
                reply = json.loads(text)
                self.assertEqual((reply["jsonrpc"], reply["id"], reply["error"]["code"]), ("2.0", rid, code))


class MethodShapeTest(SharedBackendTest):
    def test_result_keys_per_method(self):
        cases = [
            ("genre/list_packs", {"schema_version": 1, "include_abstract": False}, ["genres"]),
            ("genre/compose_mix", {"schema_version": 1, "base_genre": "trap", "slots": {"rhythm": "house"}},
             ["display_name", "mix_id"]),
            ("vocal/orchestrate_overdub", {"schema_version": 1}, ["summary", "mode", "daw_actions"]),
            ("rsi/repair_highlighted", {"schema_version": 1, "genre_id": "trap", "highlighted_bar_ranges": [[2, 4]],
                                        "highlighted_tracks": ["Bass"]},
             ["ok", "status", "message", "daw_actions", "regeneration_targets", "repaired_bar_ranges", "summary"]),
            ("rsi/list_proposals", {"schema_version": 1}, ["proposals"]),
            ("rsi/approve_proposal", {"schema_version": 1, "proposal_id": "p1"}, ["ok", "status"]),
            ("rsi/reject_proposal", {"schema_version": 1, "proposal_id": "p1", "reason": "no"}, ["ok", "status"]),
            ("rsi/rollback_pack", {"schema_version": 1, "genre_id": "trap"}, ["ok", "status"]),
            ("rsi/model_status", {"schema_version": 1},
             ["active_version", "previous_stable_version", "rolling_failure_rate", "watchdog"]),
            ("rsi/set_distill_opt_in", {"schema_version": 1, "rsi_frontier_distill_opt_in": True,
                                        "rsi_distill_provider_allowlist": {"openai": True}, "merge_allowlist": False},
             ["ok", "rsi_frontier_distill_opt_in", "rsi_distill_provider_allowlist"]),
            ("rsi/record_take_preference", {"track": "Bass", "take_id": "t", "rating": "like"}, ["ok"]),
            ("catalog/register_vst3", {"plugins": []}, ["ok"]),
            ("catalog/import", {"folder": "/nowhere", "copy_into_library": False}, ["ok"]),
            ("stems/probe", {"schema_version": 1}, ["probe", "config", "server_status"]),
            ("stems/server_status", {"schema_version": 1},
             ["state", "local_install_detected", "warm", "running", "server_status"]),
            ("stems/set_idle_policy", {"idle_offload_seconds": 120}, ["idle_offload_seconds", "idle_remaining_seconds"]),
        ]
        for method, params, keys in cases:
            with self.subTest(method):
                reply = self.backend.rpc(method, params)
                self.assertIn("result", reply, reply)
                self.assertIsInstance(reply["result"], dict)
                for key in keys:
                    self.assertIn(key, reply["result"])

    def test_genre_packs_carry_the_rhythm_fields(self):
        packs = self.backend.rpc("genre/list_packs", {})["result"]["genres"]
        by_id = {p["id"]: p for p in packs}
        for gid in ("trap", "boom_bap", "house", "lofi"):
            with self.subTest(gid):
                rhythm = by_id[gid]["rhythm"]
                self.assertEqual(sorted(rhythm), ["bpm_range", "default_bpm", "half_time_snare", "hihat_density",
                                                  "hihat_rolls", "swing"])
                self.assertRegex(by_id[gid]["color"], r"^#[0-9A-F]{6}$")
        self.assertTrue(by_id["trap"]["rhythm"]["half_time_snare"])
        same = self.backend.request("/genres", "{}", "/genres_loaded").json
        self.assertEqual(same["genres"], packs)

    def test_repair_targets_are_zero_based_with_exclusive_end(self):
        res = self.backend.rpc("rsi/repair_highlighted", {
            "schema_version": 1, "genre_id": "trap", "session_id": "s", "opinion_markdown": "busier",
            "highlighted_sections": ["Chorus"], "highlighted_bar_ranges": [[5, 8], [0, 2]],
            "highlighted_tracks": ["Bass"]})["result"]
        self.assertEqual(res["regeneration_targets"], [{"start_bar": 4, "end_bar": 8, "target_tracks": ["Bass"]},
                                                       {"start_bar": 0, "end_bar": 2, "target_tracks": ["Bass"]}])
        self.assertEqual(res["repaired_bar_ranges"], [[5, 8], [1, 2]])

    def test_overdub_mode_follows_the_take(self):
        for params, mode in (({"schema_version": 1}, "vocal_ready"),
                             ({"schema_version": 1, "wav_path": "/takes/vox.wav"}, "recorded_take")):
            with self.subTest(mode):
                self.assertEqual(self.backend.rpc("vocal/orchestrate_overdub", params)["result"]["mode"], mode)

    def test_overdub_replies_carry_the_actions_the_hook_names(self):
        actions = [{"tool_name": "set_track_mute", "params": {"track": 0, "muted": True}}]
        b = Backend("--no-fluidsynth", "--overdub-actions", json.dumps(actions))
        try:
            res = b.rpc("vocal/orchestrate_overdub", {"schema_version": 1, "wav_path": "/t/v.wav"})["result"]
            self.assertEqual((res["mode"], res["daw_actions"]), ("recorded_take", actions))
        finally:
            b.close()

    def test_rollback_checkpoint_needs_a_previous_version(self):
        reply = self.backend.rpc("rsi/rollback_checkpoint", {"schema_version": 1, "reason": "manual"})
        self.assertEqual(reply["error"], {"code": -32010, "message": "No previous stable checkpoint"})

    def test_feedback_and_distill_bundle_are_written_under_home(self):
        b = self.backend
        res = b.rpc("rsi/record_feedback", {"schema_version": 1, "binary_label": "keep"})["result"]
        self.assertTrue(res["ok"] and res["stored"] and res["feedback_id"])
        with open(os.path.join(b.home, ".orvane", "standin_feedback.jsonl"), encoding="utf-8") as fh:
            self.assertIn(res["feedback_id"], fh.read())
        bundle = b.rpc("rsi/export_distill_bundle", {"schema_version": 1, "strict_leakage_mode": "filter"})["result"]
        self.assertTrue(bundle["output_dir"].startswith(os.path.join(b.home, ".orvane", "distill_bundles")))
        self.assertTrue(os.path.isfile(os.path.join(bundle["output_dir"], "manifest.json")))
        named = b.rpc("rsi/export_distill_bundle", {"schema_version": 1, "strict_leakage_mode": "raise",
                                                    "bundle_id": "../../escape me", "output_dir": b.tmp})["result"]
        self.assertEqual(named["output_dir"], os.path.join(b.tmp, "_.._escape_me"))

    def test_stems_generate_writes_a_wav_of_the_requested_length(self):
        b = self.backend
        out = os.path.join(b.tmp, "stems")
        status = b.rpc("stems/server_status", {"schema_version": 1})["result"]
        self.assertEqual((status["state"], status["available"], status["warm"], status["local_install_detected"]),
                         ("ready", True, True, False))
        probe = b.rpc("stems/configure", {"schema_version": 1, "backend": "disabled", "endpoint_url": "",
                                          "model_id": "m"})["result"]["probe"]
        self.assertEqual((probe["available"], probe["reason"]), (False, ""))
        disabled = b.rpc("stems/generate", {"role": "bass", "bpm": 120, "duration_bars": 2, "seed": 1,
                                            "output_dir": out})["result"]
        self.assertEqual((disabled["ok"], disabled["status"]), (False, "unavailable"))
        b.rpc("stems/configure", {"schema_version": 1, "backend": "local", "endpoint_url": "", "model_id": "m"})
        bed = os.path.join(b.tmp, "bed.wav")
        with wave.open(bed, "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(22050)
            w.writeframes(bytes(range(256)) * 800)
        cases = [("bass", 120, 2, {"conditioning_audio_path": bed}), ("drums", 90, 4, {}), ("lead", 140, 1, {})]
        for role, bpm, bars, extra in cases:
            with self.subTest(role=role):
                params = dict({"role": role, "prompt": "p", "genre": "trap", "bpm": bpm, "key": "A", "mode": "minor",
                               "start_bar": 0, "duration_bars": bars, "seed": 7, "output_dir": out}, **extra)
                res = b.rpc("stems/generate", params)["result"]
                self.assertTrue(res["ok"], res)
                self.assertEqual(res["audio_path"], os.path.join(out, "stem_%s_7.wav" % role))
                with wave.open(res["audio_path"], "rb") as w:
                    self.assertEqual((w.getnchannels(), w.getsampwidth(), w.getframerate()), (2, 2, 44100))
                    self.assertAlmostEqual(w.getnframes() / 44100.0, bars * 4 * 60.0 / bpm, delta=0.01)
        remote = b.rpc("stems/configure", {"schema_version": 1, "backend": "remote_http",
                                           "endpoint_url": "http://x", "model_id": "m"})["result"]
        self.assertEqual(remote["probe"]["reason"], "Offline stand-in cannot reach remote endpoints")
        bad = b.rpc("stems/configure", {"schema_version": 1, "backend": "quantum"})
        self.assertEqual(bad["error"]["code"], -32602)


    def test_an_unwindowed_bed_is_read_from_the_start_bar_counted_from_one(self):
        b = self.backend
        out = os.path.join(b.tmp, "stems_window")
        bed = os.path.join(b.tmp, "bar2_only.wav")
        bar_frames = 2 * 44100  # one bar at 120 BPM
        loud = b"".join(int(8000 if (i // 50) % 2 else -8000).to_bytes(2, "little", signed=True) * 2
                        for i in range(bar_frames))
        with wave.open(bed, "wb") as w:
            w.setnchannels(2)
            w.setsampwidth(2)
            w.setframerate(44100)
            w.writeframes(b"\0" * (bar_frames * 4) + loud)
        peaks = {}
        for start_bar in (1, 2):
            res = b.rpc("stems/generate", {"role": "lead", "bpm": 120, "start_bar": start_bar, "duration_bars": 1,
                                           "seed": start_bar, "output_dir": out,
                                           "conditioning_audio_path": bed})["result"]
            self.assertTrue(res["ok"], res)
            with wave.open(res["audio_path"], "rb") as w:
                frames = w.readframes(w.getnframes())
            peaks[start_bar] = max(abs(int.from_bytes(frames[i:i + 2], "little", signed=True))
                                   for i in range(0, len(frames), 2))
        self.assertEqual(peaks[1], 0)
        self.assertGreater(peaks[2], 10000)


class LocalGpuSimulationTest(unittest.TestCase):
    def test_start_load_ready_offload_stop(self):
        b = Backend("--no-fluidsynth", "--simulate-local-gpu")
        try:
            status = b.rpc("stems/server_status", {"schema_version": 1})["result"]
            self.assertEqual((status["state"], status["local_install_detected"]), ("stopped", True))
            start = b.rpc("stems/start_local", {"schema_version": 1, "preload": True})["result"]
            self.assertEqual((start["ok"], start["state"], start["running"]), (True, "starting", True))
            busy = b.rpc("stems/offload_vram", {"schema_version": 1})["result"]
            self.assertEqual((busy["busy"], busy["offloaded"]), (True, False))
            ready = wait_until(lambda: b.rpc("stems/server_status", {})["result"]["state"] == "ready", 12, 0.25)
            self.assertTrue(ready)
            status = b.rpc("stems/server_status", {})["result"]
            self.assertEqual((status["warm"], status["vram_mb"]), (True, 5120))
            off = b.rpc("stems/offload_vram", {"schema_version": 1})["result"]
            self.assertEqual((off["offloaded"], off["state"], off["vram_mb"]), (True, "offloaded", 0))
            stop = b.rpc("stems/stop_local", {"schema_version": 1})["result"]
            self.assertEqual((stop["stopped"], stop["state"], stop["running"]), (True, "stopped", False))
        finally:
            b.close()


    def test_card_modes_and_a_disabled_start_with_a_local_install(self):
        b = Backend("--no-fluidsynth", "--simulate-local-gpu", "--stems-backend", "disabled")
        try:
            probe = b.rpc("stems/probe", {"schema_version": 1})["result"]
            self.assertEqual((probe["probe"]["backend"], probe["probe"]["available"], probe["probe"]["reason"]),
                             ("disabled", False, ""))
            self.assertTrue(probe["server_status"]["local_install_detected"])
            cases = [("local_gpu_http", True, ""), ("colab_tunnel", False, "Offline stand-in cannot reach remote endpoints"),
                     ("byok_cloud_api", False, "Offline stand-in cannot reach remote endpoints")]
            for mode, available, reason in cases:
                with self.subTest(mode=mode):
                    res = b.rpc("stems/configure", {"schema_version": 1, "backend": mode,
                                                    "endpoint_url": "http://127.0.0.1:8790/", "model_id": "ace-step-v1"})
                    self.assertEqual((res["result"]["probe"]["backend"], res["result"]["probe"]["available"],
                                      res["result"]["probe"]["reason"]), (mode, available, reason))
            policy = b.rpc("stems/set_idle_policy", {"schema_version": 1, "idle_offload_seconds": 900})["result"]
            self.assertEqual(policy["idle_offload_seconds"], 900)
            extend = b.rpc("stems/set_idle_policy", {"schema_version": 1, "extend_seconds": 600})["result"]
            self.assertTrue(extend["ok"])
            settings = b.request("/agent/settings/get", {}, "/agent/settings_response").json
            self.assertEqual(settings["model_storage"]["vram_hint_mb"], 24576)
        finally:
            b.close()


class LocalGpuStagesTest(unittest.TestCase):
    def test_a_status_read_late_still_sees_each_start_up_stage(self):
        from harmoback.stems import StemService
        now = [100.0]
        stems = StemService({}, "", local_gpu=True, clock=lambda: now[0])
        self.assertEqual(stems.start_local()["state"], "starting")
        seen = []
        for _ in range(3):
            now[0] += 60.0  # each read comes long after every stage's time ran out
            seen.append(stems.server_status()["state"])
        self.assertEqual(seen, ["loading_weights", "ready", "ready"])


class SecretTest(unittest.TestCase):
    def test_provider_keys_never_reach_output_or_files(self):
        b = Backend("--no-fluidsynth")
        try:
            b.rpc("stems/configure", {"schema_version": 1, "backend": "local", "endpoint_url": "", "model_id": "m",
                                      "api_key": SECRET})
            probe = b.rpc("stems/probe", {"schema_version": 1})["result"]
            self.assertTrue(probe["config"]["api_key_set"])
            self.assertNotIn(SECRET, json.dumps(probe))
            start = b.mark()
            b.send("/agent/provider/key_set", {"provider_id": "demo_byok", "api_key": SECRET})
            probe = b.wait_for("/agent/provider/probe_response", timeout=3, start=start).json
            self.assertEqual((probe["auth_status"], probe["status_detail"]), ("ready", "Key stored (not verified offline)"))
            settings = b.wait_for("/agent/settings_response", timeout=3, start=start)
            byok = [p for p in settings.json["provider_instances"] if p["provider_id"] == "demo_byok"][0]
            self.assertTrue(byok["has_api_key"])
            gone = b.request("/agent/provider/key_delete", {"provider_id": "demo_byok"}, "/agent/provider/probe_response")
            self.assertEqual(gone.json["auth_status"], "missing_key")
            b.send("/agent/provider/key_set", {"provider_id": "demo_byok", "api_key": SECRET})
            b.send("/agent/chat", {"request_id": "c1", "provider_id": "demo_byok", "message": "mute the drums",
                                   "stream": False, "session_context": {}})
            self.assertIsNotNone(b.wait_for("/agent/reply", timeout=5, start=start))
            self.assertIsNotNone(b.request("/agent/settings/update", {"telemetry": {"usage_tracking_local_enabled": True}},
                                           "/agent/settings_response"))
            for m in b.since(0):
                self.assertNotIn(SECRET, "".join(str(a) for a in m.args), m.address)
            self.assertEqual(b.terminate(), 0)
            self.assertNotIn(SECRET, b.log_text())
            for root, _, files in os.walk(b.home):
                for name in files:
                    with open(os.path.join(root, name), "rb") as fh:
                        self.assertNotIn(SECRET.encode(), fh.read(), name)
        finally:
            b.close()


class RefusedRpcTest(SharedBackendTest):
    extra = ("--no-fluidsynth", "--refuse-rpc", "rsi/record_feedback", "--refuse-rpc", "rsi/repair_highlighted")

    def test_refused_methods_say_ok_false_without_a_reason_and_store_nothing(self):
        b = self.backend
        for method in ("rsi/record_feedback", "rsi/repair_highlighted"):
            with self.subTest(method):
                self.assertEqual(b.rpc(method, {"schema_version": 1, "highlighted_bar_ranges": [[1, 2]]})["result"],
                                 {"ok": False})
        self.assertFalse(os.path.exists(os.path.join(b.home, ".orvane", "standin_feedback.jsonl")))
        self.assertTrue(b.rpc("rsi/list_proposals", {"schema_version": 1})["result"] == {"proposals": []})


if __name__ == "__main__":
    unittest.main()
