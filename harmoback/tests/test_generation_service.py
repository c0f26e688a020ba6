import os
import time
import unittest
import wave

from harmoback import midi, render
from harmoback.tests.support import Backend, SharedBackendTest, generate_request


def process_cpu_seconds(pid):
    """User and system CPU of a process's own threads (not of its children); -1 where /proc is missing."""
    try:
        with open("/proc/%d/stat" % pid, encoding="ascii") as fh:
            fields = fh.read().rsplit(")", 1)[1].split()
    except OSError:
        return -1.0
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def is_terminal(m):
    return m.address in ("/complete", "/error", "/regenerate_complete")


class GenerationFlowTest(SharedBackendTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.out = os.path.join(cls.backend.tmp, "out")

    def generate(self, timeout=20, **overrides):
        b = self.backend
        req = generate_request(self.out, **overrides)
        start = b.mark()
        b.send("/generate", req)
        done = b.wait_for("/complete", lambda m: m.json.get("request_id") == req["request_id"], timeout, start)
        self.assertIsNotNone(done, "no /complete: %s" % [m.address for m in b.since(start)])
        return req, start, done.json

    def test_ping_is_answered_at_once(self):
        b = self.backend
        times = sorted(b.ping_times())
        # the median must meet the 50 ms budget; single outliers on a loaded machine are tolerated
        self.assertLess(times[len(times) // 2], 0.05, times)
        self.assertLess(times[-1], 0.5, times)
        self.assertEqual(b.since(0, "/pong")[-1].args, ["{}"])

    def test_pong_stays_fast_while_the_built_in_renderer_works(self):
        b = self.backend
        req = generate_request(self.out, bars=64, bpm=90)
        start = b.mark()
        b.send("/generate", req)
        self.assertIsNotNone(b.wait_for("/progress", lambda m: m.json["step"] == "rendering", 5, start))
        times = sorted(b.ping_times(9))
        self.assertLess(times[len(times) // 2], 0.05, times)
        self.assertLess(times[-1], 0.5, times)
        self.assertIsNotNone(b.wait_for("/complete", lambda m: m.json["request_id"] == req["request_id"], 60, start))

    def test_the_render_runs_outside_the_process_that_answers_pings(self):
        b = self.backend
        req = generate_request(self.out, bars=64, bpm=90)
        cpu_before = process_cpu_seconds(b.proc.pid)
        start = b.mark()
        t0 = time.monotonic()
        b.send("/generate", req)
        self.assertIsNotNone(b.wait_for("/progress", lambda m: m.json["step"] == "rendering", 5, start))
        times = []
        while not b.wait_for("/complete", lambda m: m.json["request_id"] == req["request_id"], 0, start):
            self.assertLess(time.monotonic() - t0, 60, "no /complete")
            times += b.ping_times(1)
            time.sleep(0.003)
        elapsed = time.monotonic() - t0
        cpu = process_cpu_seconds(b.proc.pid) - cpu_before
        # The service itself only composed and wrote files; rendering in its own process would take all of it.
        if cpu >= 0:
            self.assertLess(cpu, 0.5 * elapsed, "the service used %.2f s of CPU in %.2f s" % (cpu, elapsed))
        times.sort()
        self.assertGreater(len(times), 20)
        self.assertLess(times[len(times) // 2], 0.002, times[-20:])
        self.assertLess(times[int(len(times) * 0.99)], 0.02, times[-20:])

    def test_generate_acknowledges_progresses_and_completes_with_files_that_parse(self):
        b = self.backend
        t0 = time.monotonic()
        req, start, result = self.generate()
        elapsed = time.monotonic() - t0
        status = b.wait_for("/status", lambda m: m.json.get("request_id") == req["request_id"], 1, start)
        self.assertEqual(status.json["status"], "generation_started")
        self.assertTrue(status.json["task_id"])
        self.assertLess(status.at - t0, 1.0)
        steps = [m.json["step"] for m in b.since(start, "/progress") if m.json.get("request_id") == req["request_id"]]
        self.assertEqual(sorted(set(steps)), ["mastering", "planning", "rendering"])
        self.assertLess(elapsed, 5.0 * 2, "8 bars took %.1f s with the built-in renderer" % elapsed)

        self.assertTrue(result["success"])
        self.assertEqual(result["task_id"], status.json["task_id"])
        self.assertEqual(result["metadata"]["bpm"], 140)
        self.assertEqual(result["metadata"]["key"], "F minor")
        self.assertEqual(result["renderer_path"], "standin_additive")
        self.assertEqual([s["section_type"] for s in result["sections"]], ["intro", "verse", "chorus", "outro"])
        self.assertEqual(result["sections"][-1]["end_bar"], 8)
        self.assertTrue(result["verifier_diagnostic"]["hard_gate_passed"], result["verifier_diagnostic"])
        self.assertEqual([t["track_name"] for t in result["track_programs"]], ["Drums", "Bass", "Keys", "Lead", "Pad"])
        # genre, tempo and key lead the name: the app falls back to them when no metadata is found
        self.assertEqual(os.path.basename(result["midi_path"]),
                         "trap_140bpm_Fminor_dark_trap_beat_with_808s_%s.mid" % req["request_id"][:8])
        self.assertEqual(result["audio_path"], result["midi_path"][:-4] + "_master.wav")
        self.assertEqual(result["render_report_path"], result["midi_path"][:-4] + "_render_report.json")

        parsed = midi.read_smf(result["midi_path"])
        self.assertEqual(parsed["format"], 1)
        self.assertEqual(parsed["tempo_us"], round(60_000_000 / 140))
        self.assertEqual(parsed["time_sig"], (4, 4))
        self.assertEqual(parsed["key_sig"], (-4, 1))
        named = {t["name"]: t for t in parsed["tracks"][1:]}
        self.assertEqual(named["Drums"]["channel"], 9)
        self.assertTrue(all(named[n]["notes"] for n in ("Drums", "Bass", "Keys", "Lead", "Pad")))
        end = max(n.start + n.length for t in parsed["tracks"] for n in t["notes"])
        self.assertEqual(-(-end // (parsed["ppq"] * 4)), 8)

        with wave.open(result["audio_path"], "rb") as w:
            self.assertEqual((w.getnchannels(), w.getsampwidth(), w.getframerate()), (2, 2, 44100))
            seconds = w.getnframes() / 44100.0
            frames = w.readframes(w.getnframes())
        self.assertAlmostEqual(seconds, 8 * 4 * 60 / 140, delta=1.5)
        from harmoback import pcm
        self.assertAlmostEqual(pcm.peak(frames, 2) / 32767.0, 10 ** (-1 / 20), delta=0.02)

        import json
        with open(result["render_report_path"], encoding="utf-8") as fh:
            report = json.load(fh)
        self.assertEqual(report["outputs"], {"audio": result["audio_path"], "midi": result["midi_path"], "stems": []})
        self.assertEqual(report["prompt_meta"], {"genre": "trap", "bpm": 140, "key": "F minor"})
        self.assertEqual(report["track_realization_statuses"], result["track_programs"])
        self.assertEqual(report["audio_analysis"], {"passed": True, "genre_match_score": 1.0})
        self.assertEqual(report["pipeline_stages"]["peak_master.profile"], "peak -1 dBFS")
        with open(os.path.join(self.out, "project_metadata.json"), encoding="utf-8") as fh:
            meta = json.load(fh)
        self.assertEqual(meta["current"]["outputs"]["midi"], result["midi_path"])
        self.assertEqual(meta["history"][-1], meta["current"])

        polled = b.rpc("get_status", {"task_id": result["task_id"]}, rid=1)
        self.assertEqual(polled["id"], 1)
        self.assertEqual(polled["result"]["status"], "completed")
        self.assertEqual(polled["result"]["result"]["midi_path"], result["midi_path"])

    def test_same_request_and_seed_give_the_same_midi_and_another_seed_another(self):
        _, _, a = self.generate(seed=11, prompt="lofi study", genre="lofi", render_audio=False)
        _, _, b = self.generate(seed=11, prompt="lofi study", genre="lofi", render_audio=False)
        _, _, c = self.generate(seed=12, prompt="lofi study", genre="lofi", render_audio=False)
        self.assertNotEqual(a["midi_path"], b["midi_path"])
        self.assertEqual(a["audio_path"], "")

        def read(path):
            with open(path, "rb") as fh:
                return fh.read()
        self.assertEqual(read(a["midi_path"]), read(b["midi_path"]))
        self.assertNotEqual(read(a["midi_path"]), read(c["midi_path"]))

    def test_unknown_task_and_schema_warning(self):
        b = self.backend
        self.assertEqual(b.rpc("get_status", {"task_id": "nope"})["result"], {"found": False})
        req, start, _ = self.generate(schema_version=3, render_audio=False)
        warn = b.wait_for("/status", lambda m: m.json.get("status") == "schema_version_warning", 1, start)
        self.assertEqual((warn.json["client_version"], warn.json["server_version"]), (3, 1))

    def test_takes_are_announced_and_can_be_selected_and_rendered(self):
        b = self.backend
        req, start, result = self.generate(num_takes=2, render_audio=False)
        avail = b.wait_for("/takes/available", timeout=1, start=start).json["tracks"]
        self.assertEqual(sorted(avail), ["Bass", "Keys", "Lead"])
        take = avail["Bass"][1]
        self.assertTrue(os.path.isfile(take["midi_path"]))
        sel = b.request("/take/select", {"request_id": "r", "track": "Bass", "take_id": take["take_id"]},
                        "/take/selected")
        self.assertEqual(sel.json, {"track": "Bass", "take_id": take["take_id"]})
        out = os.path.join(self.out, "comp.wav")
        done = b.request("/take/render", {"request_id": "r", "track": "Bass", "take_id": take["take_id"],
                                          "use_comp": False, "output_path": out}, "/take/rendered", timeout=10)
        self.assertEqual(done.json["output_path"], out)
        with wave.open(out, "rb") as w:
            self.assertGreater(w.getnframes(), 44100)
        err = b.request("/take/render", {"request_id": "r2", "track": "Bass", "take_id": "missing",
                                         "use_comp": False, "output_path": out}, "/error")
        self.assertEqual(err.json["code"], 400)

    def test_regeneration_rerolls_only_the_range_into_new_files(self):
        b = self.backend
        _, _, first = self.generate(bars=8, render_audio=False, seed=5)
        req = {"request_id": os.urandom(16).hex(), "schema_version": 1, "start_bar": 2, "end_bar": 4,
               "seed_strategy": "new", "prompt": "dark trap beat | Critique repair: busier hats", "tracks": ["Lead"],
               "options": {"bpm": 140, "key": "F minor", "mode": "", "genre": "trap", "output_dir": self.out,
                           "render_audio": False, "source_midi": first["midi_path"]}}
        start = b.mark()
        b.send("/regenerate", req)
        ack = b.wait_for("/status", lambda m: m.json.get("request_id") == req["request_id"], 2, start)
        self.assertEqual(ack.json["status"], "regeneration_started")
        done = b.wait_for("/regenerate_complete", timeout=10, start=start)
        self.assertIsNotNone(done)
        res = done.json
        self.assertTrue(res["is_regeneration"])
        self.assertEqual(res["regenerated_bars"], [3, 4])
        self.assertEqual(res["regenerated_tracks"], ["Lead"])
        self.assertNotEqual(res["midi_path"], first["midi_path"])
        self.assertTrue(os.path.isfile(first["midi_path"]))
        old = {t["name"]: t["notes"] for t in midi.read_smf(first["midi_path"])["tracks"]}
        new = {t["name"]: t["notes"] for t in midi.read_smf(res["midi_path"])["tracks"]}
        bar = 4 * midi.PPQ
        outside = lambda notes: [(n.start, n.pitch) for n in notes if not 2 * bar <= n.start < 4 * bar]
        for name in ("Drums", "Bass", "Keys", "Pad"):
            self.assertEqual(old[name], new[name], name)
        self.assertEqual(outside(old["Lead"]), outside(new["Lead"]))
        self.assertGreater(res["changed_note_count"], 0)

    def test_unusable_output_folder_fails_with_a_clear_error(self):
        b = self.backend
        blocker = os.path.join(b.tmp, "a_file")
        with open(blocker, "w") as fh:
            fh.write("x")
        req = generate_request(os.path.join(blocker, "sub"))
        err = b.request("/generate", req, "/error", lambda m: m.json.get("request_id") == req["request_id"])
        self.assertEqual(err.json["code"], 400)
        self.assertIn("output folder", err.json["message"])

    def test_bad_regeneration_range_fails_with_an_error(self):
        b = self.backend
        rid = os.urandom(16).hex()
        err = b.request("/regenerate", {"request_id": rid, "schema_version": 1, "start_bar": 4, "end_bar": 4,
                                        "tracks": [], "options": {"output_dir": self.out}}, "/error",
                        lambda m: m.json.get("request_id") == rid)
        self.assertEqual(err.json["code"], 400)


def cancel_once_rendering(test, b, req):
    """Starts the generation and cancels it once it renders: the start mark, the task id and the cancelled status."""
    start = b.mark()
    b.send("/generate", req)
    task_id = b.wait_for("/status", start=start).json["task_id"]
    test.assertIsNotNone(b.wait_for("/progress", lambda m: m.json["step"] == "rendering", 3, start))
    b.send("/cancel", "")
    cancelled = b.wait_for("/status", lambda m: m.json.get("status") == "cancelled", 2, start)
    test.assertIsNotNone(cancelled)
    return start, task_id, cancelled


class SlowGenerationTest(unittest.TestCase):
    """With the delay hook a generation takes seconds: pings, cancel and polling must work meanwhile."""

    def setUp(self):
        self.backend = Backend("--no-fluidsynth", "--delay", "3")
        self.out = os.path.join(self.backend.tmp, "out")

    def tearDown(self):
        self.backend.close()

    def test_pong_within_50ms_during_generation(self):
        b = self.backend
        req = generate_request(self.out)
        start = b.mark()
        b.send("/generate", req)
        self.assertIsNotNone(b.wait_for("/progress", lambda m: m.json["step"] == "rendering", 3, start))
        times = sorted(b.ping_times())
        self.assertLess(times[len(times) // 2], 0.05, times)
        self.assertLess(times[-1], 0.5, times)
        status = b.rpc("get_status", {"task_id": b.wait_for("/status", start=start).json["task_id"]})["result"]
        self.assertEqual(status["status"], "running")
        self.assertNotIn("result", status)
        self.assertIn(status["progress"]["step"], ("planning", "rendering"))

    def test_cancel_stops_the_job_and_no_complete_follows(self):
        b = self.backend
        req = generate_request(self.out)
        start, task_id, cancelled = cancel_once_rendering(self, b, req)
        self.assertEqual(cancelled.json["request_id"], req["request_id"])
        self.assertEqual(cancelled.json["task_id"], task_id)
        # the uncancelled job would have finished well within this wait
        self.assertIsNone(b.wait_for("/complete", timeout=4.0, start=start))
        status = b.rpc("get_status", {"task_id": task_id})["result"]
        self.assertEqual(status["status"], "cancelled")
        self.assertNotIn("result", status)


class FinishCancelledHookTest(unittest.TestCase):
    def test_a_cancelled_job_sends_its_result_at_once_and_stays_cancelled(self):
        b = Backend("--no-fluidsynth", "--delay", "60", "--finish-cancelled")
        try:
            req = generate_request(os.path.join(b.tmp, "out"))
            start, task_id, cancelled = cancel_once_rendering(self, b, req)
            # the rest of the stretched job is skipped, so the song comes well before the delay ends
            late = b.wait_for("/complete", timeout=30.0, start=start)
            self.assertIsNotNone(late)
            self.assertEqual(late.json["request_id"], req["request_id"])
            self.assertTrue(late.json["success"])
            # quiet between the cancel and the result
            seen = b.since(start)
            after = [m.address for m in seen[seen.index(cancelled):seen.index(late)]]
            self.assertNotIn("/progress", after)
            self.assertEqual(b.rpc("get_status", {"task_id": task_id})["result"]["status"], "cancelled")
        finally:
            b.close()


class RenderCancelTest(unittest.TestCase):
    def test_cancel_during_the_render_stops_it_and_leaves_no_audio(self):
        b = Backend("--no-fluidsynth")
        try:
            out = os.path.join(b.tmp, "out")
            req = generate_request(out, bars=96, bpm=80)
            start = b.mark()
            b.send("/generate", req)
            self.assertIsNotNone(b.wait_for("/progress", lambda m: m.json["step"] == "rendering", 5, start))
            time.sleep(0.3)  # the render process is working now
            b.send("/cancel", "")
            self.assertIsNotNone(b.wait_for("/status", lambda m: m.json.get("status") == "cancelled", 2, start))
            self.assertIsNone(b.wait_for("/complete", timeout=6.0, start=start))
            self.assertEqual([f for f in os.listdir(out) if f.endswith(".wav")], [])
            self.assertEqual(b.ping_times(1)[0] < 0.5, True)
        finally:
            b.close()


class HookTest(unittest.TestCase):
    def test_fail_generate_sends_error_and_failed_status(self):
        with_backend = Backend("--no-fluidsynth", "--fail-generate", "503:Model offline")
        try:
            req = generate_request(os.path.join(with_backend.tmp, "out"))
            start = with_backend.mark()
            with_backend.send("/generate", req)
            err = with_backend.wait_for("/error", timeout=5, start=start)
            self.assertEqual(err.json, {"request_id": req["request_id"], "code": 503, "message": "Model offline",
                                        "recoverable": True})
            task = with_backend.wait_for("/status", start=start).json["task_id"]
            status = with_backend.rpc("get_status", {"task_id": task})["result"]
            self.assertEqual(status["status"], "failed")
            self.assertEqual((status["result"]["success"], status["result"]["error_code"]), (False, 503))
        finally:
            with_backend.close()

    def test_drop_and_no_pong_after_ack(self):
        b = Backend("--no-fluidsynth", "--drop", "/complete", "--no-pong-after-ack", "--delay", "0.5")
        try:
            req = generate_request(os.path.join(b.tmp, "out"), render_audio=False)
            start = b.mark()
            b.send("/generate", req)
            task = b.wait_for("/status", start=start).json["task_id"]
            done = wait_until_status(b, task, "completed", 10)
            self.assertTrue(done)
            self.assertEqual(b.since(start, "/complete"), [])
            mark = b.mark()
            b.send("/ping", "")
            self.assertIsNone(b.wait_for("/pong", timeout=0.5, start=mark))
        finally:
            b.close()


    def test_failure_hooks_of_the_generation_road(self):
        """Each hook bends one answer; the rest of the road stays as usual."""
        cases = [
            ("no acknowledgement", ("--no-ack",)),
            ("silent after the acknowledgement", ("--silent-after-ack", "--delay", "1")),
            ("failed result", ("--fail-result", "507:Renderer ran out of memory")),
            ("schema warning", ("--schema-warning",)),
            ("finished tasks without a result", ("--status-without-result", "--drop", "/complete")),
            ("forced verifier fault", ("--verifier-fault", "groove:Kick drifts off the grid")),
        ]
        for name, hooks in cases:
            with self.subTest(name):
                b = Backend("--no-fluidsynth", *hooks)
                try:
                    req = generate_request(os.path.join(b.tmp, "out"), render_audio=False)
                    start = b.mark()
                    b.send("/generate", req)
                    if name == "no acknowledgement":
                        self.assertIsNotNone(b.wait_for("/complete", timeout=20, start=start))
                        started = [m for m in b.since(start, "/status") if m.json.get("status") == "generation_started"]
                        self.assertEqual(started, [])
                        continue
                    task = b.wait_for("/status", lambda m: m.json.get("status") == "generation_started",
                                      start=start).json["task_id"]
                    if name == "silent after the acknowledgement":
                        self.assertTrue(wait_until_status(b, task, "completed", 20))
                        ping = b.mark()
                        b.send("/ping", "")
                        self.assertIsNone(b.wait_for("/pong", timeout=0.5, start=ping))
                        self.assertEqual([m.address for m in b.since(start)], ["/status"])
                    elif name == "failed result":
                        done = b.wait_for("/complete", timeout=20, start=start).json
                        self.assertEqual((done["success"], done["error_code"], done["error_message"]),
                                         (False, 507, "Renderer ran out of memory"))
                        self.assertEqual(done["request_id"], req["request_id"])
                        self.assertEqual(b.since(start, "/error"), [])
                        status = b.rpc("get_status", {"task_id": task})["result"]
                        self.assertEqual((status["status"], status["result"]["success"]), ("failed", False))
                    elif name == "forced verifier fault":
                        done = b.wait_for("/complete", timeout=20, start=start).json
                        diag = done["verifier_diagnostic"]
                        self.assertFalse(diag["hard_gate_passed"])
                        self.assertIn({"gate_id": "groove", "severity": "error", "message": "Kick drifts off the grid",
                                       "bar_indices": [1]}, diag["faults"])
                        audit = done["audio_audit"]
                        self.assertEqual((audit["passed"], audit["issue_count"]), (False, len(diag["faults"])))
                    elif name == "schema warning":
                        warn = b.wait_for("/status", lambda m: m.json.get("status") == "schema_version_warning",
                                          timeout=5, start=start).json
                        self.assertEqual((warn["client_version"], warn["server_version"]), (1, 2))
                        self.assertIsNotNone(b.wait_for("/complete", timeout=20, start=start))
                    else:
                        self.assertTrue(wait_until_status(b, task, "completed", 20))
                        status = b.rpc("get_status", {"task_id": task})["result"]
                        self.assertNotIn("result", status)
                        self.assertIn("get_status %s at " % task[:8], b.log_text())
                finally:
                    b.close()


def wait_until_status(backend, task_id, status, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if backend.rpc("get_status", {"task_id": task_id})["result"].get("status") == status:
            return True
        time.sleep(0.05)
    return False


@unittest.skipUnless(render.fluidsynth_available(), "fluidsynth or a GM SoundFont is not installed")
class FluidsynthGenerationTest(unittest.TestCase):
    def test_eight_bars_render_through_fluidsynth(self):
        b = Backend()
        try:
            t0 = time.monotonic()
            req = generate_request(os.path.join(b.tmp, "out"), genre="house", prompt="warm house", bpm=124,
                                   key="G minor")
            start = b.mark()
            b.send("/generate", req)
            done = b.wait_for("/complete", timeout=30, start=start)
            elapsed = time.monotonic() - t0
            self.assertIsNotNone(done)
            res = done.json
            self.assertTrue(res["renderer_path"].startswith("fluidsynth:"), res["renderer_path"])
            self.assertLess(elapsed, 10.0 * 2, "took %.1f s" % elapsed)
            with wave.open(res["audio_path"], "rb") as w:
                self.assertEqual((w.getnchannels(), w.getsampwidth(), w.getframerate()), (2, 2, 44100))
                self.assertAlmostEqual(w.getnframes() / 44100.0, 8 * 4 * 60 / 124, delta=2.5)
        finally:
            b.close()


if __name__ == "__main__":
    unittest.main()
