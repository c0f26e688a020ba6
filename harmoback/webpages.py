"""The stand-in's local web pages on loopback: the documentation page and the sandbox page with its
script bridge. The sandbox page is served with COOP/COEP headers and writes hand-off files into
<sandbox_dir>/handoff through a small POST endpoint, as the real backend's sandbox does."""
import json
import math
import os
import struct
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from .peers import guard_server

DOCS_PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>Orvane Docs</title></head>
<body style="background:#1e1e1e;color:#e6e6ec;font-family:sans-serif">
<h1>Orvane (stand-in backend)</h1>
<p>This stand-in composes songs with rules and renders them with the General MIDI SoundFont.</p>
<p>The <a href="/sandbox" style="color:#4fc3f7">sandbox page</a> runs the producer agent's scripts.</p>
</body></html>"""

SANDBOX_PAGE = r"""<!doctype html><html><head><meta charset="utf-8"><title>Orvane Sandbox</title></head>
<body style="background:#1e1e1e;color:#e6e6ec;font-family:sans-serif">
<h2>Orvane Sandbox (stand-in)</h2>
<p id="status">waiting for the host</p>
<button id="ping">Ping host</button> <button id="tone">Hand over a test tone</button>
<pre id="log" style="color:#a6a6b2"></pre>
<script>
(function () {
  var seen = {};
  var pings = 0;
  function log(text) { document.getElementById("log").textContent += text + "\n"; }
  function emit(id, payload) {
    if (window.__JUCE__ && window.__JUCE__.backend) window.__JUCE__.backend.emitEvent(id, payload);
  }
  function caps() {
    return { crossOriginIsolated: !!window.crossOriginIsolated,
             sharedArrayBuffer: typeof SharedArrayBuffer !== "undefined",
             jspi: typeof WebAssembly !== "undefined" && typeof WebAssembly.Suspending === "function" };
  }
  function once(o) {
    if (!o || !o.nonce || seen[o.nonce]) return false;
    seen[o.nonce] = true;
    return true;
  }
  var bridge = {
    sendReady: function (extra) {
      var payload = caps();
      if (extra) for (var k in extra) payload[k] = extra[k];
      emit("sandbox_ready", payload);
    },
    ping: function () {
      pings += 1;
      var payload = caps();
      payload.seq = pings;
      payload.nonce = "page-ping-" + pings;
      emit("sandbox_ping", payload);
    },
    attachHostListeners: function () {
      if (bridge.attached || !(window.__JUCE__ && window.__JUCE__.backend)) return;
      bridge.attached = true;
      window.__JUCE__.backend.addEventListener("orvane_sandbox_reply", bridge.onHostReply);
      window.__JUCE__.backend.addEventListener("orvane_sandbox_command", bridge.onHostCommand);
    },
    onHostReply: function (o) {
      if (!once(o)) return;
      document.getElementById("status").textContent = o.message || "pong";
      window.__lastPong = o;
    },
    onHostCommand: function (o) {
      if (!once(o)) return;
      window.__lastCommand = o;
      if (o.command === "pause_for_recording") {
        document.getElementById("status").textContent = o.recording ? "paused for recording" : "running";
      } else if (o.command === "run_script") {
        try {
          var out = [];
          var console2 = { log: function () { out.push(Array.prototype.join.call(arguments, " ")); } };
          (new Function("console", "orvane", String(o.script)))(console2, bridge);
          log((o.title || "script") + ": " + out.join(" | "));
          window.__lastScriptOutput = out.join("\n");
        } catch (e) {
          log((o.title || "script") + " failed: " + e);
          window.__lastScriptOutput = "error: " + e;
        }
      }
    },
    handoffTone: function () {
      return fetch("/handoff/tone", { method: "POST" }).then(function (r) { return r.json(); })
        .then(function (j) { emit("audio_handoff", { path: j.path }); return j.path; });
    },
    askAgent: function (text) { emit("ask_agent", { text: text }); }
  };
  window.OrvaneSandboxBridge = bridge;
  document.getElementById("ping").onclick = bridge.ping;
  document.getElementById("tone").onclick = bridge.handoffTone;
  bridge.attachHostListeners();
  bridge.sendReady({ initial: true });
})();
</script></body></html>"""


def tone_wav(seconds=1.0, rate=44100, frequency=440.0):
    frames = int(seconds * rate)
    samples = b"".join(struct.pack("<h", int(0.25 * 32767 * math.sin(2 * math.pi * frequency * i / rate)))
                       for i in range(frames))
    return (b"RIFF" + struct.pack("<I", 36 + len(samples)) + b"WAVEfmt " + struct.pack("<IHHIIHH", 16, 1, 1, rate, rate * 2, 2, 16)
            + b"data" + struct.pack("<I", len(samples)) + samples)


class WebPages:
    """Serves the pages on 127.0.0.1:port (0 picks a free port); start() returns False when the
    port is taken, and the pages are then simply not offered."""

    def __init__(self, port, home, log):
        self.requested_port = port
        self.port = 0
        self.sandbox_dir = os.path.join(home, ".harmoback_sandbox")
        self.log = log
        self.server = None

    def start(self):
        pages = self

        class Handler(BaseHTTPRequestHandler):
            def log_message(self, *_):
                pass

            def _send(self, code, body, content_type, isolated=False):
                data = body.encode("utf-8") if isinstance(body, str) else body
                self.send_response(code)
                self.send_header("Content-Type", content_type)
                self.send_header("Content-Length", str(len(data)))
                self.send_header("Cache-Control", "no-store")
                if isolated:
                    self.send_header("Cross-Origin-Opener-Policy", "same-origin")
                    self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
                self.end_headers()
                self.wfile.write(data)

            def do_GET(self):
                path = self.path.split("?", 1)[0]
                if path in ("/", "/docs"):
                    self._send(200, DOCS_PAGE, "text/html; charset=utf-8")
                elif path == "/sandbox":
                    self._send(200, SANDBOX_PAGE, "text/html; charset=utf-8", isolated=True)
                else:
                    self._send(404, "not found", "text/plain")

            def do_POST(self):
                if self.path.split("?", 1)[0] != "/handoff/tone":
                    self._send(404, "not found", "text/plain")
                    return
                # The folder is made for the first hand-off: a home that cannot take it costs
                # only the hand-off, not the pages or the backend.
                folder = os.path.join(pages.sandbox_dir, "handoff")
                try:
                    os.makedirs(folder, exist_ok=True)
                    with open(os.path.join(folder, "tone.wav"), "wb") as f:
                        f.write(tone_wav())
                except OSError as exc:
                    self._send(500, json.dumps({"error": "hand-off not written: %s" % exc.strerror}),
                               "application/json", isolated=True)
                    return
                self._send(200, json.dumps({"path": "tone.wav"}), "application/json", isolated=True)

        try:
            server_class = guard_server(ThreadingHTTPServer, self.log, "web page connection")
            self.server = server_class(("127.0.0.1", self.requested_port), Handler)
        except OSError as exc:
            self.log("web pages not served: port %d is taken (%s)" % (self.requested_port, exc.strerror))
            return False
        self.server.daemon_threads = True
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        return True

    def stop(self):
        if self.server is not None:
            threading.Thread(target=self.server.shutdown, daemon=True).start()

    def browser_info(self):
        if self.server is None:
            return {"schema_version": 1, "docs_url": "", "sandbox_url": "", "sandbox_origin": "", "sandbox_dir": "",
                    "unkernel_installed": False, "coop_coep_enabled": False, "bookmarks": []}
        base = "http://127.0.0.1:%d" % self.port
        return {"schema_version": 1, "docs_url": base + "/docs", "sandbox_url": base + "/sandbox",
                "sandbox_origin": base, "sandbox_dir": self.sandbox_dir, "unkernel_installed": False,
                "coop_coep_enabled": True, "bookmarks": [{"label": "Orvane Docs", "url": base + "/docs"}]}
