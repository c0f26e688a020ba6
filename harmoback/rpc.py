"""JSON-RPC 2.0 over HTTP on the loopback interface, guarded so that web pages cannot drive it."""
import io
import json
import re
import socket
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from .jsonutil import dumps
from .peers import guard_server

MAX_BODY = 8 * 1024 * 1024
# Deeper than any request of the app; Python's parser would recurse past its limit long before 100 000 levels.
MAX_DEPTH = 128
# A connection that sends nothing for IDLE_TIMEOUT, or has not delivered a whole request within
# REQUEST_DEADLINE (a slow drip of bytes), is closed.
IDLE_TIMEOUT = 10.0
REQUEST_DEADLINE = 30.0
# What a refused connection may still send before it is closed, so the client reads the refusal
# instead of a reset.
DRAIN_LIMIT = MAX_BODY + 64 * 1024
DRAIN_TIME = 2.0

_STRUCTURE = re.compile(rb'\\.|["\[\]{}]', re.S)


class RpcError(Exception):
    def __init__(self, code, message):
        super().__init__(message)
        self.code = code


def nested_too_deeply(data, limit=MAX_DEPTH):
    """True when brackets outside strings nest deeper than limit. Runs without recursion."""
    if data.count(b"[") + data.count(b"{") <= limit:
        return False
    depth = 0
    in_string = False
    for match in _STRUCTURE.finditer(data):
        token = match.group()
        if token == b'"':
            in_string = not in_string
        elif in_string or len(token) == 2:
            continue
        elif token in (b"[", b"{"):
            depth += 1
            if depth > limit:
                return True
        else:
            depth -= 1
    return False


class _DeadlineSocketReader(io.RawIOBase):
    """Reads the socket with the idle time-out, but never past the handler's request deadline."""

    def __init__(self, sock, handler):
        self.sock = sock
        self.handler = handler

    def readable(self):
        return True

    def readinto(self, buffer):
        left = self.handler.read_deadline - time.monotonic()
        if left <= 0:
            raise TimeoutError("request deadline passed")
        self.sock.settimeout(min(self.handler.idle_timeout, left))
        return self.sock.recv_into(buffer)


class _Server(ThreadingHTTPServer):
    daemon_threads = True
    # Linux still refuses a second listener on the port; reuse only lets a restart bind past TIME_WAIT sockets.
    allow_reuse_address = True


def make_server(port, methods, log, idle_timeout=IDLE_TIMEOUT, request_deadline=REQUEST_DEADLINE, listener=None):
    """methods: name -> callable(params) returning a result, or raising RpcError / ValueError. listener: a
    socket already listening on the port (from listen_on), whose waiting connections are then served."""

    class Handler(BaseHTTPRequestHandler):
        server_version = "harmoback"
        sys_version = ""
        protocol_version = "HTTP/1.1"

        def setup(self):
            super().setup()
            self.rfile.close()  # replaced by a reader that keeps the deadline; the socket stays open
            self.idle_timeout = idle_timeout
            self.read_deadline = time.monotonic() + request_deadline
            self.rfile = io.BufferedReader(_DeadlineSocketReader(self.connection, self), 64 * 1024)

        def handle_one_request(self):
            # Keep-alive: each request gets its own deadline, counted from when the server waits for it.
            self.read_deadline = time.monotonic() + request_deadline
            super().handle_one_request()

        def log_message(self, fmt, *args):
            pass  # bodies may hold keys; nothing about a request is logged

        def _send(self, status, body, close=False):
            data = body.encode("utf-8")
            self.connection.settimeout(idle_timeout)
            self.send_response(status)
            self.send_header("Content-Type", "application/json; charset=utf-8")
            self.send_header("Content-Length", str(len(data)))
            if close:
                self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(data)

        def _refuse(self, status, message):
            """Answers and closes: whatever the client sent after the headers is never read as a request."""
            self.close_connection = True
            self._send(status, dumps({"jsonrpc": "2.0", "id": None, "error": {"code": -32600, "message": message}}),
                       close=True)
            self.wfile.flush()
            self._drain()

        def _drain(self):
            # A close with unread bytes resets the connection, and the client may lose the answer; so stop
            # writing, then discard what still arrives for a bounded time.
            try:
                self.connection.shutdown(socket.SHUT_WR)
                self.read_deadline = min(self.read_deadline, time.monotonic() + DRAIN_TIME)
                left = DRAIN_LIMIT
                while left > 0:
                    chunk = self.rfile.read1(min(left, 64 * 1024))
                    if not chunk:
                        break
                    left -= len(chunk)
            except OSError:
                pass

        def _guard(self):
            if self.headers.get("Origin") is not None:
                return "Cross-origin requests are refused"
            host = (self.headers.get("Host") or "").strip().lower()
            bound = self.server.server_address[1]
            if host not in ("127.0.0.1:%d" % bound, "localhost:%d" % bound):
                return "Foreign Host header refused"
            return ""

        def _body_length(self):
            """The declared body length, or an HTTP status and message when the framing is refused."""
            if self.headers.get("Transfer-Encoding") is not None:
                return None, (501, "Transfer-Encoding is not supported; send Content-Length")
            declared = self.headers.get_all("Content-Length") or []
            if len(declared) > 1:
                return None, (400, "More than one Content-Length")
            try:
                length = int(declared[0]) if declared else 0
            except ValueError:
                length = -1
            if length < 0:
                return None, (400, "Bad Content-Length")
            if length > MAX_BODY:
                return None, (413, "Body too large")
            return length, None

        def do_GET(self):
            reason = self._guard()
            if reason:
                self._refuse(403, reason)
            else:
                self._refuse(405, "Use POST with a JSON-RPC body")

        def do_POST(self):
            reason = self._guard()
            if reason:
                self._refuse(403, reason)
                return
            ctype = (self.headers.get("Content-Type") or "").split(";")[0].strip().lower()
            if ctype != "application/json":
                self._refuse(403, "Content-Type must be application/json")
                return
            if self.path.split("?")[0] not in ("/", "/jsonrpc"):
                self._refuse(404, "Unknown path")
                return
            length, refusal = self._body_length()
            if refusal:
                self._refuse(*refusal)
                return
            body = self.rfile.read(length)
            if len(body) < length:
                self.close_connection = True  # the client closed mid-body; nothing to answer
                return
            self._send(200, dumps(self._dispatch(body)))

        def _dispatch(self, body):
            parse_error = {"jsonrpc": "2.0", "id": None, "error": {"code": -32700, "message": "Parse error"}}
            if nested_too_deeply(body):
                return dict(parse_error, error={"code": -32700, "message": "Parse error: nested too deeply"})
            try:
                req = json.loads(body.decode("utf-8"))
            except (ValueError, UnicodeDecodeError, RecursionError):
                return parse_error
            if not isinstance(req, dict):
                return {"jsonrpc": "2.0", "id": None, "error": {"code": -32600, "message": "Invalid Request"}}
            rid = req.get("id")
            method = req.get("method")
            if not isinstance(method, str):
                return {"jsonrpc": "2.0", "id": rid, "error": {"code": -32600, "message": "Invalid Request"}}
            fn = methods.get(method)
            if fn is None:
                return {"jsonrpc": "2.0", "id": rid, "error": {"code": -32601, "message": "Method not found"}}
            params = req.get("params", {})
            if params is None:
                params = {}
            if not isinstance(params, dict):
                return {"jsonrpc": "2.0", "id": rid, "error": {"code": -32602, "message": "params must be an object"}}
            try:
                return {"jsonrpc": "2.0", "id": rid, "result": fn(params)}
            except RpcError as exc:
                return {"jsonrpc": "2.0", "id": rid, "error": {"code": exc.code, "message": str(exc)}}
            except (ValueError, TypeError) as exc:
                return {"jsonrpc": "2.0", "id": rid, "error": {"code": -32602, "message": str(exc)}}
            except Exception as exc:
                log("rpc %s failed: %r" % (method, exc.__class__.__name__))
                return {"jsonrpc": "2.0", "id": rid, "error": {"code": -32603, "message": "Internal error"}}

    server = guard_server(_Server, log, "json-rpc connection")(("127.0.0.1", port), Handler,
                                                              bind_and_activate=listener is None)
    if listener is not None:
        server.socket.close()
        server.socket = listener
        server.server_address = listener.getsockname()
    thread = threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.2}, name="jsonrpc", daemon=True)
    return server, thread
