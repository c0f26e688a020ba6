"""The JSON-RPC endpoint over raw sockets: refused requests close the connection, hostile nesting gets an
answer, and stalled connections are dropped. The server runs in this process with a recording method."""
import json
import socket
import threading
import time
import unittest

from harmoback import rpc

IDLE = 0.5
DEADLINE = 1.5


def http_request(port, body, method="POST", path="/", headers=None):
    data = body if isinstance(body, bytes) else body.encode("utf-8")
    fields = {"Host": "127.0.0.1:%d" % port, "Content-Type": "application/json", "Content-Length": str(len(data))}
    fields.update(headers or {})
    lines = ["%s %s HTTP/1.1" % (method, path)] + ["%s: %s" % (k, v) for k, v in fields.items() if v is not None]
    return ("\r\n".join(lines) + "\r\n\r\n").encode("latin-1") + data


def rpc_body(method, params, rid):
    return json.dumps({"jsonrpc": "2.0", "id": rid, "method": method, "params": params})


def split_responses(data):
    """(status, headers, body) for each HTTP response in a byte stream."""
    responses = []
    while data:
        head, sep, rest = data.partition(b"\r\n\r\n")
        if not sep:
            break
        lines = head.decode("latin-1").split("\r\n")
        headers = {k.strip().lower(): v.strip() for k, v in (line.split(":", 1) for line in lines[1:])}
        length = int(headers.get("content-length", "0"))
        responses.append((int(lines[0].split()[1]), headers, rest[:length]))
        data = rest[length:]
    return responses


class GuardedServerTest(unittest.TestCase):
    def setUp(self):
        self.calls = []
        methods = {"record": lambda params: self.calls.append(params) or {"ok": True}}
        self.server, thread = rpc.make_server(0, methods, lambda text: None, idle_timeout=IDLE,
                                              request_deadline=DEADLINE)
        self.port = self.server.server_address[1]
        thread.start()

    def tearDown(self):
        self.server.shutdown()
        self.server.server_close()

    def exchange(self, data, timeout=5.0):
        """Sends data on one connection and reads until the server closes it (or the time-out passes)."""
        with socket.create_connection(("127.0.0.1", self.port), timeout=timeout) as sock:
            sock.sendall(data)
            received = b""
            closed = False
            deadline = time.monotonic() + timeout
            while time.monotonic() < deadline:
                try:
                    chunk = sock.recv(65536)
                except socket.timeout:
                    break
                if not chunk:
                    closed = True
                    break
                received += chunk
            return split_responses(received), closed

    def test_refused_request_never_runs_the_body_as_a_second_request(self):
        inner = http_request(self.port, rpc_body("record", {"output_dir": "/tmp/chosen"}, 99))
        cases = [
            ("cross-origin simple post", {"Origin": "http://evil.example", "Content-Type": "text/plain"}, "/", 403),
            ("foreign host", {"Host": "evil.example:%d" % self.port}, "/", 403),
            ("form content type", {"Content-Type": "application/x-www-form-urlencoded"}, "/", 403),
            ("unknown path", {}, "/admin", 404),
            ("body too large", {"Content-Length": str(rpc.MAX_BODY + 1)}, "/", 413),
            ("negative length", {"Content-Length": "-5"}, "/", 400),
            ("two lengths", {"Content-Length": "%d\r\nContent-Length: 0" % len(inner)}, "/", 400),
            ("chunked body", {"Transfer-Encoding": "chunked", "Content-Length": None}, "/", 501),
        ]
        for name, headers, path, status in cases:
            with self.subTest(name):
                outer = http_request(self.port, inner, path=path, headers=headers)
                responses, closed = self.exchange(outer)
                self.assertEqual([r[0] for r in responses], [status])
                self.assertEqual(responses[0][1].get("connection"), "close")
                self.assertEqual(json.loads(responses[0][2])["error"]["code"], -32600)
                self.assertTrue(closed, "the connection stays open after a refusal")
                self.assertEqual(self.calls, [])
        with self.subTest("get with a body"):
            responses, closed = self.exchange(http_request(self.port, inner, method="GET"))
            self.assertEqual(([r[0] for r in responses], closed, self.calls), ([405], True, []))

    def test_accepted_requests_keep_the_connection_for_the_next_one(self):
        first = http_request(self.port, rpc_body("record", {"n": 1}, 1))
        second = http_request(self.port, rpc_body("record", {"n": 2}, 2), headers={"Connection": "close"})
        responses, closed = self.exchange(first + second)
        self.assertEqual([(r[0], json.loads(r[2])["id"]) for r in responses], [(200, 1), (200, 2)])
        self.assertEqual((self.calls, closed), ([{"n": 1}, {"n": 2}], True))

    def test_deep_nesting_is_a_parse_error_with_an_answer(self):
        depth = 100000
        cases = [
            ("arrays", "[" * depth + "]" * depth, -32700),
            ("objects", '{"a":' * depth + "1" + "}" * depth, -32700),
            ("inside params", rpc_body("record", {}, 3).replace("{}", '{"x":' + "[" * depth + "]" * depth + "}"),
             -32700),
            ("unclosed", "[" * depth, -32700),
            ("brackets inside a string", rpc_body("record", {"text": "[{" * depth}, 4), None),
            ("escaped quotes do not end the string", rpc_body("record", {"text": '\\"' + "[" * depth}, 5), None),
            ("ordinary depth", rpc_body("record", {"x": json.loads("[" * 60 + "]" * 60)}, 6), None),
        ]
        for name, body, code in cases:
            with self.subTest(name):
                responses, _ = self.exchange(http_request(self.port, body, headers={"Connection": "close"}))
                self.assertEqual([r[0] for r in responses], [200])
                reply = json.loads(responses[0][2])
                if code is None:
                    self.assertEqual(reply["result"], {"ok": True})
                else:
                    self.assertEqual((reply["id"], reply["error"]["code"]), (None, code))

    def test_stalled_connections_are_closed(self):
        valid = http_request(self.port, rpc_body("record", {}, 1))
        cases = [
            ("headers never finished", valid[:20]),
            ("body shorter than declared", valid[:-5]),
            ("idle after an answered request", valid),
            ("nothing sent", b""),
        ]
        for name, data in cases:
            with self.subTest(name):
                started = time.monotonic()
                _, closed = self.exchange(data, timeout=DEADLINE + 3)
                self.assertTrue(closed)
                self.assertLess(time.monotonic() - started, DEADLINE + 1)

    def test_a_slow_drip_of_bytes_is_cut_at_the_request_deadline(self):
        data = http_request(self.port, rpc_body("record", {"pad": "x" * 200}, 1))
        outcome = {}

        def drip():
            with socket.create_connection(("127.0.0.1", self.port), timeout=5) as sock:
                started = time.monotonic()
                try:
                    for byte in data:
                        sock.sendall(bytes([byte]))
                        time.sleep(IDLE / 4)
                        if time.monotonic() - started > 20:
                            break
                    outcome["reply"] = sock.recv(65536)
                except OSError:
                    outcome["reply"] = b""
                outcome["took"] = time.monotonic() - started

        worker = threading.Thread(target=drip)
        worker.start()
        worker.join(30)
        self.assertFalse(worker.is_alive())
        self.assertFalse(outcome["reply"].startswith(b"HTTP/1.1 200"))
        self.assertLess(outcome["took"], DEADLINE + 2)
        self.assertEqual(self.calls, [])
        responses, _ = self.exchange(http_request(self.port, rpc_body("record", {}, 2),
                                                  headers={"Connection": "close"}))
        self.assertEqual([r[0] for r in responses], [200])


if __name__ == "__main__":
    unittest.main()
