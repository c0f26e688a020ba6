"""Standard MIDI File writing and reading (type 1, one track per part)."""
import struct
from dataclasses import dataclass, field

PPQ = 480


@dataclass
class Note:
    start: int  # ticks
    length: int  # ticks
    pitch: int
    velocity: int


@dataclass
class Track:
    name: str
    channel: int
    program: int
    role: str = ""
    notes: list = field(default_factory=list)


@dataclass
class Song:
    bpm: int
    key_tonic: int  # pitch class 0..11
    minor: bool
    bars: int
    tracks: list = field(default_factory=list)
    ppq: int = PPQ

    @property
    def bar_ticks(self):
        return self.ppq * 4

    def seconds(self):
        return self.bars * 4 * 60.0 / self.bpm


def _vlq(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append((value & 0x7F) | 0x80)
        value >>= 7
    return bytes(reversed(out))


def _chunk(events):
    """events: list of (tick, order, bytes). Returns an MTrk chunk with end-of-track."""
    events = sorted(events, key=lambda e: (e[0], e[1]))
    data = bytearray()
    last = 0
    end_tick = 0
    for tick, _, payload in events:
        data += _vlq(tick - last) + payload
        last = tick
        end_tick = tick
    data += _vlq(0) + b"\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(data)) + bytes(data), end_tick


def _meta(kind, payload):
    return bytes([0xFF, kind]) + _vlq(len(payload)) + payload


# Key signature: number of sharps (positive) or flats (negative) per major tonic pitch class.
_MAJOR_SF = {0: 0, 7: 1, 2: 2, 9: 3, 4: 4, 11: 5, 6: 6, 1: -5, 8: -4, 3: -3, 10: -2, 5: -1}


def key_signature_sf(tonic, minor):
    major_tonic = (tonic + 3) % 12 if minor else tonic
    return _MAJOR_SF[major_tonic]


def write_smf(song, path):
    with open(path, "wb") as fh:
        fh.write(encode_smf(song))


def encode_smf(song):
    tempo = int(round(60_000_000 / song.bpm))
    end = song.bars * song.bar_ticks
    conductor = [
        (0, 0, _meta(0x03, b"Tempo")),
        (0, 1, _meta(0x51, tempo.to_bytes(3, "big"))),
        (0, 2, _meta(0x58, bytes([4, 2, 24, 8]))),
        (0, 3, _meta(0x59, struct.pack(">bB", key_signature_sf(song.key_tonic, song.minor), 1 if song.minor else 0))),
        (end, 9, b""),
    ]
    chunks = [_chunk([e for e in conductor if e[2]])[0]]
    for track in song.tracks:
        ch = track.channel & 0x0F
        events = [
            (0, 0, _meta(0x03, track.name.encode("utf-8"))),
            (0, 1, bytes([0xC0 | ch, track.program & 0x7F])),
        ]
        for note in track.notes:
            events.append((note.start, 3, bytes([0x90 | ch, note.pitch & 0x7F, max(1, min(127, note.velocity))])))
            # note-offs sort before note-ons at the same tick
            events.append((note.start + note.length, 2, bytes([0x80 | ch, note.pitch & 0x7F, 0])))
        chunks.append(_chunk(events)[0])
    header = b"MThd" + struct.pack(">IHHH", 6, 1, len(chunks), song.ppq)
    return header + b"".join(chunks)


class MidiError(ValueError):
    pass


def read_smf(path):
    with open(path, "rb") as fh:
        return decode_smf(fh.read())


def decode_smf(data):
    """Parse an SMF into a dict: format, ppq, tempo_us, time_sig, key_sig, tracks
    [{name, channel, program, notes: [Note]}]."""
    if data[:4] != b"MThd":
        raise MidiError("not a Standard MIDI File")
    hlen, fmt, ntracks, division = struct.unpack(">IHHH", data[4:14])
    pos = 8 + hlen
    result = {"format": fmt, "ppq": division, "tempo_us": None, "time_sig": None, "key_sig": None, "tracks": []}
    for _ in range(ntracks):
        if data[pos:pos + 4] != b"MTrk":
            raise MidiError("missing track chunk")
        (length,) = struct.unpack(">I", data[pos + 4:pos + 8])
        result["tracks"].append(_decode_track(data[pos + 8:pos + 8 + length], result))
        pos += 8 + length
    return result


def _read_vlq(data, pos):
    value = 0
    while True:
        byte = data[pos]
        pos += 1
        value = (value << 7) | (byte & 0x7F)
        if not byte & 0x80:
            return value, pos


def _decode_track(data, header):
    track = {"name": "", "channel": None, "program": None, "notes": [], "end_tick": 0}
    pos = 0
    tick = 0
    status = 0
    open_notes = {}
    try:
        while pos < len(data):
            delta, pos = _read_vlq(data, pos)
            tick += delta
            byte = data[pos]
            if byte & 0x80:
                status = byte
                pos += 1
            if status == 0xFF:
                kind = data[pos]
                length, pos = _read_vlq(data, pos + 1)
                payload = data[pos:pos + length]
                pos += length
                if kind == 0x03:
                    track["name"] = payload.decode("utf-8", errors="replace")
                elif kind == 0x51:
                    header["tempo_us"] = int.from_bytes(payload, "big")
                elif kind == 0x58:
                    header["time_sig"] = (payload[0], 2 ** payload[1])
                elif kind == 0x59:
                    header["key_sig"] = (struct.unpack(">b", payload[:1])[0], payload[1])
                elif kind == 0x2F:
                    track["end_tick"] = tick
                    break
                continue
            if status in (0xF0, 0xF7):
                length, pos = _read_vlq(data, pos)
                pos += length
                continue
            kind = status & 0xF0
            ch = status & 0x0F
            if kind in (0xC0, 0xD0):
                value = data[pos]
                pos += 1
                if kind == 0xC0:
                    track["program"] = value
                    track["channel"] = ch
                continue
            a, b = data[pos], data[pos + 1]
            pos += 2
            if kind == 0x90 and b > 0:
                track["channel"] = ch
                open_notes.setdefault((ch, a), []).append((tick, b))
            elif kind == 0x80 or (kind == 0x90 and b == 0):
                stack = open_notes.get((ch, a))
                if stack:
                    start, vel = stack.pop(0)
                    track["notes"].append(Note(start, tick - start, a, vel))
    except IndexError as exc:
        raise MidiError("truncated track") from exc
    track["notes"].sort(key=lambda n: (n.start, n.pitch))
    return track


def song_from_smf(parsed, bpm=None, key_tonic=0, minor=True, bars=None):
    """Rebuild a Song from a parsed file (used when a bar range is re-rolled in an existing file)."""
    ppq = parsed["ppq"]
    tempo = parsed.get("tempo_us") or 500000
    song_bpm = bpm or int(round(60_000_000 / tempo))
    tracks = []
    last = 0
    for t in parsed["tracks"]:
        if not t["notes"] and t["program"] is None:
            continue
        notes = [Note(n.start, n.length, n.pitch, n.velocity) for n in t["notes"]]
        if notes:
            last = max(last, max(n.start + n.length for n in notes))
        tracks.append(Track(t["name"] or "Track", t["channel"] or 0, t["program"] or 0, t["name"].lower(), notes))
    if bars is None:
        bars = max(1, -(-last // (ppq * 4)))
    return Song(song_bpm, key_tonic, minor, bars, tracks, ppq)
