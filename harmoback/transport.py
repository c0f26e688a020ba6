"""UDP OSC transport: a receive thread, a reply thread and a worker thread, so pings never wait."""
import queue
import socket
import threading
import time
import uuid

from . import osc, peers
from .jsonutil import dumps

AGENT_ADDRESSES = {
    "/agent/stream", "/agent/reply", "/agent/providers_response", "/agent/settings_response",
    "/agent/usage_response", "/agent/memory_response", "/agent/provider/probe_response",
    "/agent/provider/login_response", "/agent/registry_response", "/agent/browser/info_response",
}
CHUNK_LIMIT = 60000
AGENT_PART_BYTES = 8000
MAX_AGENT_PARTS = 512


class PortInUse(Exception):
    pass


class Transport:
    def __init__(self, port, reply_port, log, drop=(), chunk_agent=0, no_pong_after_ack=False, no_ack=False,
                 silent_after_ack=False):
        self.reply_addr = ("127.0.0.1", reply_port)
        self.log = log
        self.drop = set(drop)
        self.chunk_agent = chunk_agent
        self.no_pong_after_ack = no_pong_after_ack
        self.no_ack = no_ack
        self.silent_after_ack = silent_after_ack
        self.acknowledged = False
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        try:
            # No SO_REUSEADDR: a second instance must fail here, and the app's port probe must see the port taken.
            self.sock.bind(("127.0.0.1", port))
        except OSError as exc:
            self.sock.close()
            raise PortInUse("UDP port %d is already in use (%s)" % (port, exc.strerror)) from exc
        self.port = self.sock.getsockname()[1]
        self.sock.settimeout(0.2)
        self.replies = queue.Queue()
        self.work = queue.Queue()
        self.stopping = threading.Event()
        self.handler = None
        self.listening = False
        self.refusals = peers.RefusalLog(log)

    def listen(self):
        """Answers /ping from now on; every other message waits in order until start() names its handler."""
        if self.listening:
            return
        self.listening = True
        for target, name in ((self._receive_loop, "osc-receive"), (self._reply_loop, "osc-reply")):
            threading.Thread(target=target, name=name, daemon=True).start()

    def start(self, handler):
        self.handler = handler
        self.listen()
        threading.Thread(target=self._work_loop, name="osc-worker", daemon=True).start()

    def stop(self):
        self.stopping.set()
        self.replies.put(None)
        self.work.put(None)

    # ---- sending ----

    def send(self, address, payload):
        """Queue one reply; payload is a JSON-able value (sent as its text) or a ready string."""
        if address in self.drop or (self.silent_after_ack and self.acknowledged):
            return
        if address == "/status" and isinstance(payload, dict) and \
                payload.get("status") in ("generation_started", "regeneration_started"):
            if self.no_ack:
                return
            self.acknowledged = True
        text = payload if isinstance(payload, str) else dumps(payload)
        self.replies.put((address, text))

    def _encode_all(self, address, text):
        data = osc.encode(address, text)
        forced = self.chunk_agent > 0 and address in AGENT_ADDRESSES
        if len(data) <= CHUNK_LIMIT and not forced:
            return [data]
        if address in AGENT_ADDRESSES:
            size = min(AGENT_PART_BYTES, self.chunk_agent) if forced else AGENT_PART_BYTES
            size = max(size, -(-len(text.encode("utf-8")) // MAX_AGENT_PARTS), 4)
            parts = osc.split_utf8(text, size)
            if len(parts) > MAX_AGENT_PARTS:
                self.log("reply %s too large to send (%d parts)" % (address, len(parts)))
                return []
            mid = uuid.uuid4().hex
            return [osc.encode("/agent/chunk", address, mid, i, len(parts), part) for i, part in enumerate(parts)]
        if address == "/expansion/instruments_response":
            parts = osc.split_utf8(text, AGENT_PART_BYTES)
            mid = uuid.uuid4().hex
            return [osc.encode("/expansion/instruments_chunk", mid, i, len(parts), part) for i, part in enumerate(parts)]
        self.log("reply %s exceeds one datagram (%d bytes); not sent" % (address, len(data)))
        return []

    def _reply_loop(self):
        while True:
            item = self.replies.get()
            if item is None:
                return
            address, text = item
            try:
                for i, datagram in enumerate(self._encode_all(address, text)):
                    if i and i % 32 == 0:
                        time.sleep(0.002)  # long chunk series would overrun the receiver's socket buffer
                    self._send_datagram(datagram)
            except OSError as exc:
                self.log("send %s failed: %s" % (address, exc))

    def _send_datagram(self, datagram):
        # From the listening socket: the app takes replies only from the port it sends to, so no other
        # program of the user can speak for the backend. A full send buffer is waited out, never dropped.
        deadline = time.monotonic() + 5.0
        while True:
            try:
                self.sock.sendto(datagram, self.reply_addr)
                return
            except socket.timeout:
                if time.monotonic() > deadline:
                    raise

    # ---- receiving ----

    def _receive_loop(self):
        while not self.stopping.is_set():
            try:
                data, sender = self.sock.recvfrom(65535)
            except socket.timeout:
                continue
            except OSError:
                if self.stopping.is_set():
                    return
                continue
            # Any local program can send to a loopback port; only this user's are heard.
            if not peers.udp_sender_is_own(sender):
                self.refusals.refused("datagram", sender)
                continue
            try:
                address, args = osc.decode(data)
            except ValueError as exc:
                self.log("dropped malformed datagram: %s" % exc)
                continue
            address = address.rstrip("/") or "/"
            if address == "/ping":
                self._pong()
                continue
            self.work.put((address, args))

    def _pong(self):
        if "/pong" in self.drop or ((self.no_pong_after_ack or self.silent_after_ack) and self.acknowledged):
            return
        try:
            self._send_datagram(osc.encode("/pong", "{}"))
        except OSError:
            pass

    def _work_loop(self):
        while True:
            item = self.work.get()
            if item is None:
                return
            address, args = item
            text = next((a for a in args if isinstance(a, str)), "")
            try:
                self.handler(address, text)
            except Exception as exc:  # one bad message must not stop the service
                self.log("handler for %s failed: %r" % (address, exc))
