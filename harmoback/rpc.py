"""JSON-RPC 2.0 over HTTP on the loopback interface, guarded so that web pages cannot drive it."""
import json
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from .jsonutil import dumps

MAX_BODY = 8 * 1024 * 1024


class RpcError(Exception):
    def __init__(self, code, message):
        super().__init__(message)
        self.code = code


class _Server(ThreadingHTTPServer):
    daemon_threads = True
    # Linux still refuses a second listener on the port; reuse only lets a restart bind past TIME_WAIT sockets.
    allow_reuse_address = True


def make_server(port, methods, log):
    """methods: name -> callable(params) returning a result, or raising RpcError / ValueError."""

    class Handler(BaseHTTPRequestHandler):
        server_version = "harmoback"
        sys_version = ""
        protocol_version = "HTTP/1.1"

        def log_message(self, fmt, *args):
            pass  # bodies may hold keys; nothing about a request is logged

        def _send(self, status, body):
            data = body.encode("utf-8")
            self.send_response(status)
            self.send_header("Content-Type", "application/json; charset=utf-8")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

        def _refuse(self, status, message):
            self._send(status, dumps({"jsonrpc": "2.0", "id": None, "error": {"code": -32600, "message": message}}))

        def _guard(self):
            if self.headers.get("Origin") is not None:
                return "Cross-origin requests are refused"
            host = (self.headers.get("Host") or "").strip().lower()
            bound = self.server.server_address[1]
            if host not in ("127.0.0.1:%d" % bound, "localhost:%d" % bound):
                return "Foreign Host header refused"
            return ""

        def do_GET(self):
            reason = self._guard()
            if reason:
                self._refuse(403, reason)
                return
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
            try:
                length = int(self.headers.get("Content-Length") or 0)
            except ValueError:
                length = -1
            if length < 0 or length > MAX_BODY:
                self._refuse(413, "Body too large")
                return
            body = self.rfile.read(length)
            self._send(200, dumps(self._dispatch(body)))

        def _dispatch(self, body):
            try:
                req = json.loads(body.decode("utf-8"))
            except (ValueError, UnicodeDecodeError):
                return {"jsonrpc": "2.0", "id": None, "error": {"code": -32700, "message": "Parse error"}}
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

    server = _Server(("127.0.0.1", port), Handler)
    thread = threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.2}, name="jsonrpc", daemon=True)
    return server, thread
