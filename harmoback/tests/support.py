"""Test fixture: the service as a subprocess on free ports with a temporary home, driven over real sockets."""
import http.client
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from harmoback import osc

PACKAGE_PARENT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FIXED_PORTS = {9000, 9001, 8765}


def free_port(kind=socket.SOCK_DGRAM):
    while True:
        s = socket.socket(socket.AF_INET, kind)
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
        s.close()
        if port not in FIXED_PORTS:
            return port


def wait_until(predicate, timeout, interval=0.005):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            return value
        time.sleep(interval)


class Message:
    def __init__(self, address, args, at, source_port=0):
        self.address = address
        self.args = args
        self.at = at
        self.source_port = source_port

    @property
    def json(self):
        return json.loads(self.args[0]) if self.args and isinstance(self.args[0], str) and self.args[0] else {}


class Backend:
    """One running service. Collects every datagram it sends to the reply port."""

    def __init__(self, *extra, home=None, cwd=PACKAGE_PARENT, command=None, env=None):
        self.tmp = tempfile.mkdtemp(prefix="harmoback_test_")
        self.home = home or os.path.join(self.tmp, "home")
        os.makedirs(self.home, exist_ok=True)
        self.rx = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.rx.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4 << 20)
        self.rx.bind(("127.0.0.1", 0))
        self.rx.settimeout(0.1)
        self.reply_port = self.rx.getsockname()[1]
        self.port = free_port()
        self.http_port = free_port(socket.SOCK_STREAM)
        self.tx = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.messages = []
        self.cond = threading.Condition()
        self.closed = False
        threading.Thread(target=self._collect, daemon=True).start()
        self.log_path = os.path.join(self.tmp, "python_backend.log")
        self.log_file = open(self.log_path, "wb")
        args = list(command or [sys.executable, "-X", "utf8", "-m", "harmoback.server", "--gateway"])
        args += ["--port", str(self.port), "--reply-port", str(self.reply_port), "--http-port", str(self.http_port),
                 "--web-port", "0", "--home", self.home, "--verbose"] + list(extra)
        # The desktop's session bus leads to its keyring; a test that wants a bus passes its own.
        base_env = {k: v for k, v in os.environ.items() if k != "DBUS_SESSION_BUS_ADDRESS"}
        env = dict(base_env, PYTHONUNBUFFERED="1", **(env or {}))
        self.proc = subprocess.Popen(args, cwd=cwd, stdout=self.log_file, stderr=subprocess.STDOUT, env=env)
        if not self._wait_ready():
            self.close()
            raise RuntimeError("backend did not start:\n" + self.log_text())

    def _wait_ready(self):
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and self.proc.poll() is None:
            seen = len(self.messages)
            self.send("/ping", "")
            if self.wait_for("/pong", timeout=0.2, start=seen):
                return True
        return False

    def _collect(self):
        while not self.closed:
            try:
                data, source = self.rx.recvfrom(65535)
            except socket.timeout:
                continue
            except OSError:
                return
            address, args = osc.decode(data)
            with self.cond:
                self.messages.append(Message(address, args, time.monotonic(), source[1]))
                self.cond.notify_all()

    # ---- OSC ----

    def send(self, address, payload):
        text = payload if isinstance(payload, str) else json.dumps(payload)
        self.tx.sendto(osc.encode(address, text), ("127.0.0.1", self.port))

    def mark(self):
        with self.cond:
            return len(self.messages)

    def wait_for(self, address, predicate=lambda m: True, timeout=5.0, start=0):
        deadline = time.monotonic() + timeout
        with self.cond:
            while True:
                for m in self.messages[start:]:
                    if m.address == address and predicate(m):
                        return m
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self.cond.wait(left)

    def since(self, start, address=None):
        with self.cond:
            return [m for m in self.messages[start:] if address is None or m.address == address]

    def ping_times(self, count=7):
        """Round-trip times of /ping -> /pong, in seconds."""
        times = []
        for _ in range(count):
            start = self.mark()
            sent = time.monotonic()
            self.send("/ping", "")
            pong = self.wait_for("/pong", timeout=1, start=start)
            times.append(pong.at - sent if pong else float("inf"))
        return times

    def request(self, address, payload, reply, predicate=lambda m: True, timeout=5.0):
        start = self.mark()
        self.send(address, payload)
        return self.wait_for(reply, predicate, timeout, start)

    # ---- JSON-RPC ----

    def rpc_raw(self, body, headers=None, path="/", method="POST"):
        conn = http.client.HTTPConnection("127.0.0.1", self.http_port, timeout=5)
        hdrs = {"Content-Type": "application/json", "Host": "127.0.0.1:%d" % self.http_port}
        hdrs.update(headers or {})
        hdrs = {k: v for k, v in hdrs.items() if v is not None}
        conn.putrequest(method, path, skip_host=True, skip_accept_encoding=True)
        for k, v in hdrs.items():
            conn.putheader(k, v)
        data = body if isinstance(body, bytes) else body.encode("utf-8")
        conn.putheader("Content-Length", str(len(data)))
        conn.endheaders(data)
        resp = conn.getresponse()
        text = resp.read().decode("utf-8")
        conn.close()
        return resp.status, text

    def rpc(self, method, params=None, rid=7, path="/"):
        status, text = self.rpc_raw(json.dumps({"jsonrpc": "2.0", "id": rid, "method": method,
                                                "params": params if params is not None else {}}), path=path)
        if status != 200:
            raise AssertionError("HTTP %d: %s" % (status, text))
        return json.loads(text)

    # ---- life cycle ----

    def log_text(self):
        self.log_file.flush()
        with open(self.log_path, "rb") as fh:
            return fh.read().decode("utf-8", "replace")

    def terminate(self, sig=signal.SIGTERM, timeout=5):
        if self.proc.poll() is None:
            self.proc.send_signal(sig)
        return self.proc.wait(timeout)

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(5)
        self.closed = True
        self.rx.close()
        self.tx.close()
        self.log_file.close()
        shutil.rmtree(self.tmp, ignore_errors=True)


class SharedBackendTest(unittest.TestCase):
    """One service for all tests of the class, started with `extra` and closed after the last test."""
    extra = ("--no-fluidsynth",)

    @classmethod
    def setUpClass(cls):
        cls.backend = Backend(*cls.extra)

    @classmethod
    def tearDownClass(cls):
        cls.backend.close()


def generate_request(out_dir, **overrides):
    req = {"request_id": os.urandom(16).hex(), "schema_version": 1, "prompt": "dark trap beat with 808s",
           "genre": "trap", "bpm": 140, "bars": 8, "num_takes": 1, "key": "F minor", "output_dir": out_dir,
           "soundfont": "", "reference_url": "", "render_audio": True, "export_stems": False, "export_mpc": False,
           "verbose": False, "instruments": []}
    req.update(overrides)
    return req
