"""Only sockets of the user who started the service are heard; another local user (uid 65534) is refused."""
import json
import os
import subprocess
import sys
import unittest

from harmoback import osc, peers
from harmoback.tests.support import Backend, wait_until

OTHER_UID = 65534
# The test's own interpreter may sit in a folder only its user can enter.
OTHER_USER_PYTHON = "/usr/bin/python3" if os.access("/usr/bin/python3", os.X_OK) else sys.executable

# Sends its datagrams (or its HTTP request) and keeps its socket open until told on stdin, so the
# service finds the socket in the kernel's table when the datagram is read.
OTHER_USER_PEER = r"""
import http.client, json, socket, sys
kind, port = sys.argv[1], int(sys.argv[2])
if kind == "udp":
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(("127.0.0.1", 0))
    s.settimeout(0.2)
    for hexed in sys.argv[3:]:
        s.sendto(bytes.fromhex(hexed), ("127.0.0.1", port))
    print("sent", flush=True)
    sys.stdin.readline()
else:
    body = json.dumps({"jsonrpc": "2.0", "id": 1, "method": sys.argv[3], "params": json.loads(sys.argv[4])})
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=5)
    try:
        conn.request("POST", "/", body, {"Content-Type": "application/json", "Host": "127.0.0.1:%d" % port})
        print(conn.getresponse().read().decode(), flush=True)
    except (OSError, http.client.HTTPException) as exc:
        print("closed: %s" % exc.__class__.__name__, flush=True)
"""


def as_other_user():
    os.setgroups([])
    os.setgid(OTHER_UID)
    os.setuid(OTHER_UID)


def run_as_other_user(*args):
    return subprocess.Popen([OTHER_USER_PYTHON, "-c", OTHER_USER_PEER] + [str(a) for a in args],
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, cwd="/",
                            preexec_fn=as_other_user)


@unittest.skipUnless(os.getuid() == 0, "playing a second user needs root")
class OtherUserTest(unittest.TestCase):
    def setUp(self):
        self.backend = Backend("--no-fluidsynth")
        self.addCleanup(self.backend.close)

    def test_datagrams_of_another_user_are_refused_and_the_users_own_still_heard(self):
        b = self.backend
        start = b.mark()
        messages = [osc.encode("/ping", ""),
                    osc.encode("/agent/chat", json.dumps({"request_id": "evil", "message": "set tempo to 200 bpm"})),
                    osc.encode("/shutdown", "{}")]
        peer = run_as_other_user("udp", b.port, *(m.hex() for m in messages))
        self.assertEqual(peer.stdout.readline().strip(), "sent")
        try:
            # The service reads its socket in order: once the user's own ping is answered, the other
            # user's datagrams were read before it.
            self.assertIsNotNone(b.request("/ping", "", "/pong"))
        finally:
            peer.stdin.close()
            peer.wait(5)
            peer.stdout.close()
        self.assertEqual(len(b.since(start, "/pong")), 1)
        self.assertEqual(b.since(start, "/agent/reply") + b.since(start, "/agent/stream"), [])
        self.assertIsNone(b.proc.poll(), "the other user's /shutdown ended the service")
        self.assertTrue(wait_until(lambda: "refused datagram" in b.log_text(), 5), b.log_text())

    def test_json_rpc_calls_of_another_user_get_no_answer(self):
        b = self.backend
        catalog = b.rpc("catalog/import", {"paths": [b.tmp]})
        self.assertIn("result", catalog)
        for method, params in (("catalog/import", {"paths": ["/etc"]}), ("get_status", {"task_id": "x"})):
            with self.subTest(method=method):
                peer = run_as_other_user("tcp", b.http_port, method, json.dumps(params))
                out, _ = peer.communicate(timeout=10)
                self.assertTrue(out.startswith("closed"), out)
        self.assertIn("refused json-rpc connection", b.log_text())
        self.assertIn("result", b.rpc("get_status", {"task_id": "x"}))


class SocketTableTest(unittest.TestCase):
    TABLE = (
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   1: 0100007F:2328 00000000:0000 07 00000000:00000000 00:00000000 00000000  1000        0 11 2\n"
        "   2: 00000000:B000 00000000:0000 07 00000000:00000000 00:00000000 00000000 65534        0 12 2\n"
        "   3: 0100007F:C350 0100007F:216D 01 00000000:00000000 00:00000000 00000000  1000        0 13 2\n"
        "   4: 0100007F:216D 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 14 2\n"
        "   5: 0100007F:C351 0100007F:216D 01 00000000:00000000 00:00000000 00000000 65534        0 15 2\n"
    )
    TABLE6 = (
        "  sl  local_address                         remote_address                        st tx_queue rx_queue"
        " tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0000000000000000FFFF00000100007F:2329 00000000000000000000000000000000:0000 07 00000000:00000000"
        " 00:00000000 00000000  1000        0 16 2\n"
    )

    def test_senders_and_connections_are_found_by_address_port_and_owner(self):
        rows = peers.parse_table(self.TABLE) + peers.parse_table(self.TABLE6)
        cases = [
            ("udp from the loopback socket", peers.udp_sender_uids(("127.0.0.1", 9000), rows), [1000]),
            ("udp from a socket on every address", peers.udp_sender_uids(("127.0.0.1", 0xB000), rows), [65534]),
            ("udp from a v4-mapped IPv6 socket", peers.udp_sender_uids(("127.0.0.1", 9001), rows), [1000]),
            ("udp from a closed socket", peers.udp_sender_uids(("127.0.0.1", 4242), rows), []),
            ("tcp client of the user", peers.tcp_peer_uids(("127.0.0.1", 0xC350), ("127.0.0.1", 8557), rows), [1000]),
            ("tcp client of another user",
             peers.tcp_peer_uids(("127.0.0.1", 0xC351), ("127.0.0.1", 8557), rows), [65534]),
            ("tcp listener is no client", peers.tcp_peer_uids(("127.0.0.1", 8557), ("127.0.0.1", 0), rows), []),
        ]
        for name, found, expected in cases:
            with self.subTest(name):
                self.assertEqual(found, expected)

    def test_only_a_peer_found_and_wholly_of_this_user_is_its_own(self):
        for uids, own in (([], False), ([1000], True), ([1000, 1000], True), ([1000, 65534], False)):
            with self.subTest(uids=uids):
                self.assertEqual(peers.owned_by(uids, 1000), own)


if __name__ == "__main__":
    unittest.main()
