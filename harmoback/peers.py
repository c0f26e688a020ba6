"""Who sent a datagram or opened a connection on loopback, read from the kernel's socket tables.

The service acts on the user's files and keys, so it answers only sockets of the user who started it.
A peer whose socket cannot be found (it closed already, or the tables cannot be read) is refused too."""
import os
import socket
import struct
import threading
import time

_TABLES = {"udp": ("/proc/net/udp", "/proc/net/udp6"), "tcp": ("/proc/net/tcp", "/proc/net/tcp6")}
_TCP_LISTEN = "0A"


def _parse_address(text):
    """'0100007F:2328' or a 32-digit IPv6 form -> (ip text, port); None when it does not parse."""
    host, _, port = text.partition(":")
    try:
        port = int(port, 16)
        raw = bytes.fromhex(host)
    except ValueError:
        return None
    if len(raw) == 4:
        return socket.inet_ntop(socket.AF_INET, struct.pack("=I", struct.unpack(">I", raw)[0])), port
    if len(raw) == 16:
        words = struct.unpack(">4I", raw)
        packed = b"".join(struct.pack("=I", w) for w in words)
        ip = socket.inet_ntop(socket.AF_INET6, packed)
        if ip.startswith("::ffff:") and "." in ip:
            ip = ip[len("::ffff:"):]
        return ip, port
    return None


def parse_table(text):
    """[(local (ip, port), remote (ip, port), state, uid)] of one /proc/net table's text."""
    rows = []
    for line in text.splitlines()[1:]:
        fields = line.split()
        if len(fields) < 8 or not fields[0].endswith(":"):
            continue
        local, remote = _parse_address(fields[1]), _parse_address(fields[2])
        if local is None or remote is None or not fields[7].isdigit():
            continue
        rows.append((local, remote, fields[3].upper(), int(fields[7])))
    return rows


def _rows(proto):
    rows = []
    for path in _TABLES[proto]:
        try:
            with open(path, "r", encoding="ascii", errors="replace") as fh:
                rows.extend(parse_table(fh.read()))
        except OSError:
            continue
    return rows


def _wildcard(ip):
    return ip in ("0.0.0.0", "::")


def udp_sender_uids(peer, rows=None):
    """uids of the UDP sockets that may have sent from peer (ip, port): bound to that port on its
    address or on every address."""
    ip, port = peer[0], peer[1]
    rows = _rows("udp") if rows is None else rows
    return [uid for (lip, lport), _, _, uid in rows if lport == port and (lip == ip or _wildcard(lip))]


def tcp_peer_uids(peer, local, rows=None):
    """uids of the TCP sockets at peer (ip, port) connected to local (ip, port)."""
    rows = _rows("tcp") if rows is None else rows
    return [uid for l_addr, r_addr, state, uid in rows
            if state != _TCP_LISTEN and l_addr == (peer[0], peer[1]) and r_addr[1] == local[1]
            and (r_addr[0] == local[0] or _wildcard(local[0]))]


def owned_by(uids, self_uid):
    return bool(uids) and all(uid == self_uid for uid in uids)


def udp_sender_is_own(peer):
    return owned_by(udp_sender_uids(peer), os.getuid())


def tcp_peer_is_own(peer, local):
    return owned_by(tcp_peer_uids(peer, local), os.getuid())


class RefusalLog:
    """Logs refused peers at most once every few seconds per port, so a flood cannot fill the log."""

    def __init__(self, log, interval=5.0):
        self.log = log
        self.interval = interval
        self.last = {}
        self.lock = threading.Lock()

    def refused(self, what, peer):
        now = time.monotonic()
        with self.lock:
            if now - self.last.get(peer[1], -self.interval) < self.interval:
                return
            if len(self.last) > 1024:
                self.last.clear()
            self.last[peer[1]] = now
        self.log("refused %s from %s:%d: not a socket of this user" % (what, peer[0], peer[1]))


def guard_server(server_class, log, what):
    """A socketserver class whose connections are served only when the peer is this user's."""
    refusals = RefusalLog(log)

    class Guarded(server_class):
        def verify_request(self, request, client_address):
            try:
                local = request.getsockname()
            except OSError:
                return False
            if tcp_peer_is_own(client_address, local):
                return super().verify_request(request, client_address)
            refusals.refused(what, client_address)
            return False

    Guarded.__name__ = "Guarded" + server_class.__name__
    return Guarded
