"""OSC 1.0 messages with string and int32 arguments only (what the application's receiver accepts)."""
import struct

MAX_DATAGRAM = 65000


def _pad(data):
    return data + b"\0" * (4 - len(data) % 4)


def _osc_string(text):
    return _pad(text.encode("utf-8"))


def encode(address, *args):
    tags = ","
    body = b""
    for arg in args:
        if isinstance(arg, bool):
            raise TypeError("bool is not an OSC type this link accepts")
        if isinstance(arg, int):
            tags += "i"
            body += struct.pack(">i", arg)
        elif isinstance(arg, str):
            tags += "s"
            body += _osc_string(arg)
        else:
            raise TypeError("unsupported OSC argument type: %r" % type(arg))
    return _osc_string(address) + _osc_string(tags) + body


def _read_string(data, pos):
    end = data.index(b"\0", pos)
    text = data[pos:end].decode("utf-8", errors="replace")
    pos = end + 1
    pos += (-pos) % 4
    return text, pos


def decode(data):
    """Return (address, [args]) or raise ValueError on a malformed datagram."""
    try:
        address, pos = _read_string(data, 0)
        if not address.startswith("/"):
            raise ValueError("not an OSC message")
        args = []
        if pos >= len(data):
            return address, args
        tags, pos = _read_string(data, pos)
        if not tags.startswith(","):
            return address, args
        for tag in tags[1:]:
            if tag == "s":
                text, pos = _read_string(data, pos)
                args.append(text)
            elif tag == "i":
                args.append(struct.unpack(">i", data[pos:pos + 4])[0])
                pos += 4
            elif tag == "f":
                args.append(struct.unpack(">f", data[pos:pos + 4])[0])
                pos += 4
            elif tag == "b":
                size = struct.unpack(">i", data[pos:pos + 4])[0]
                pos += 4
                args.append(bytes(data[pos:pos + size]))
                pos += size + (-size) % 4
            elif tag in "TFNI":
                args.append({"T": True, "F": False}.get(tag))
            else:
                raise ValueError("unsupported type tag %r" % tag)
        return address, args
    except (IndexError, struct.error) as exc:
        raise ValueError("truncated OSC message") from exc


def split_utf8(text, max_bytes):
    """Split text into parts of at most max_bytes UTF-8 bytes, never inside a character."""
    parts = []
    current = []
    size = 0
    for ch in text:
        n = len(ch.encode("utf-8"))
        if size + n > max_bytes and current:
            parts.append("".join(current))
            current, size = [], 0
        current.append(ch)
        size += n
    if current or not parts:
        parts.append("".join(current))
    return parts
