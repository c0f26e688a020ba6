"""Test control: a stand-in update service on 127.0.0.1. It serves "/v1/manifest" (the release
manifest) and "/v1/installer" (the release's installer bytes), so the application's update check and
verified download can be driven end to end without any real release service."""
import hashlib
import json
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from .peers import guard_server

INSTALLER_SIZE = 200000  # more than a few read blocks


def installer_bytes(version):
    seed = ("orvane-installer-" + version).encode("utf-8")
    out = bytearray()
    block = seed
    while len(out) < INSTALLER_SIZE:
        block = hashlib.sha256(block).digest()
        out += block
    return bytes(out[:INSTALLER_SIZE])


class UpdateFeed:
    """faults: a set of "corrupt" (bytes differ from the checksum), "wrong-size" (the manifest's size
    is off by one), "no-checksum" (a placeholder checksum), "redirect-off-https" (the installer
    address redirects to a plain-http host other than 127.0.0.1), "http-500" (the manifest fails),
    "redirect" (the installer address redirects once to the real one on the same host), "endless" (the
    manifest body never ends, sent as fast as it is read), "trickle" (the manifest body never ends, a few
    bytes at a time, fast enough for a per-read time-out), "no-size" (the manifest gives no size),
    "installer-endless" (the installer body never ends; it stops after 64 MiB) and "installer-trickle"
    (the installer body comes a few bytes at a time, fast enough for curl's low-speed rule, for two
    minutes). manifest_body: bytes served as the manifest instead of the feed's own."""

    def __init__(self, port, version, faults=(), delay=0.0, log=lambda *_: None, manifest_body=None):
        self.requested_port = port
        self.port = 0
        self.version = version
        self.faults = set(faults)
        self.delay = delay
        self.manifest_body = manifest_body
        self.log = log
        self.server = None
        self.requests = []
        self.lock = threading.Lock()

    def base(self):
        return "http://127.0.0.1:%d" % self.port

    def manifest(self):
        data = installer_bytes(self.version)
        digest = hashlib.sha256(data).hexdigest()
        size = len(data) + (1 if "wrong-size" in self.faults else 0)
        url = self.base() + ("/v1/redirect" if self.faults & {"redirect", "redirect-off-https"} else "/v1/installer")
        manifest = {"latest_version": self.version, "download_url": url,
                    "sha256": "pending" if "no-checksum" in self.faults else digest.upper(),
                    "size_bytes": size, "release_notes": "Stand-in release " + self.version,
                    "released_at": "2027-01-01T00:00:00Z", "min_os": "Debian 12"}
        if "no-size" in self.faults:
            del manifest["size_bytes"]
        return manifest

    def start(self):
        feed = self

        class Handler(BaseHTTPRequestHandler):
            def log_message(self, *_):
                pass

            def _send(self, code, body, content_type, extra=()):
                data = body.encode("utf-8") if isinstance(body, str) else body
                self.send_response(code)
                self.send_header("Content-Type", content_type)
                self.send_header("Content-Length", str(len(data)))
                for key, value in extra:
                    self.send_header(key, value)
                self.end_headers()
                self.wfile.write(data)

            def _send_forever(self, chunk, pause, start=b'{"release_notes": "', content_type="application/json",
                              most_bytes=None, most_seconds=None):
                # No length and no end: only the reader can stop it (or the given bound, so that a reader
                # without bounds fails its test instead of filling the disk).
                self.send_response(200)
                self.send_header("Content-Type", content_type)
                self.end_headers()
                sent, began = 0, time.monotonic()
                try:
                    self.wfile.write(start)
                    while (most_bytes is None or sent < most_bytes) and \
                            (most_seconds is None or time.monotonic() - began < most_seconds):
                        self.wfile.write(chunk)
                        self.wfile.flush()
                        sent += len(chunk)
                        if pause > 0:
                            time.sleep(pause)
                except OSError:
                    pass
                self.close_connection = True

            def do_GET(self):
                path = self.path.split("?", 1)[0]
                with feed.lock:
                    feed.requests.append((path, self.headers.get("User-Agent", "")))
                if feed.delay > 0:
                    time.sleep(feed.delay)
                if path == "/v1/manifest":
                    if "http-500" in feed.faults:
                        self._send(500, "broken", "text/plain")
                    elif "endless" in feed.faults:
                        self._send_forever(b"a" * 65536, 0)
                    elif "trickle" in feed.faults:
                        self._send_forever(b"a" * 50, 0.1)
                    elif feed.manifest_body is not None:
                        self._send(200, feed.manifest_body, "application/json")
                    else:
                        self._send(200, json.dumps(feed.manifest()), "application/json")
                elif path == "/v1/redirect":
                    target = ("http://localhost:%d/v1/installer" % feed.port if "redirect-off-https" in feed.faults
                              else "/v1/installer")
                    self._send(302, "", "text/plain", [("Location", target)])
                elif path == "/v1/installer" and "installer-endless" in feed.faults:
                    self._send_forever(b"\0" * 65536, 0, b"", "application/octet-stream", most_bytes=64 << 20)
                elif path == "/v1/installer" and "installer-trickle" in feed.faults:
                    self._send_forever(b"\0" * 50, 0.1, b"", "application/octet-stream", most_seconds=120)
                elif path == "/v1/installer":
                    data = installer_bytes(feed.version)
                    if "corrupt" in feed.faults:
                        data = data[:-1] + bytes([data[-1] ^ 0xFF])
                    self._send(200, data, "application/octet-stream")
                else:
                    self._send(404, "not found", "text/plain")

        try:
            server_class = guard_server(ThreadingHTTPServer, self.log, "update feed connection")
            self.server = server_class(("127.0.0.1", self.requested_port), Handler)
        except OSError as exc:
            self.log("update feed not served: port %d is taken (%s)" % (self.requested_port, exc.strerror))
            return False
        self.server.daemon_threads = True
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.log("update feed on %s/v1/manifest (version %s)" % (self.base(), self.version))
        return True

    def stop(self):
        if self.server is not None:
            threading.Thread(target=self.server.shutdown, daemon=True).start()

    def served(self):
        with self.lock:
            return list(self.requests)
