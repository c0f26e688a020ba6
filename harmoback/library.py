"""Instrument scans, expansions and takes."""
import os
import re
import stat
import struct
import threading

from .jsonutil import as_bool, as_text, dumps

AUDIO_EXT = (".wav", ".aif", ".aiff", ".flac", ".mp3", ".ogg", ".sf2", ".sfz")
_CATEGORY_WORDS = [("drums", ("kick", "snare", "hat", "clap", "drum", "perc", "808", "cymbal", "tom")),
                   ("bass", ("bass", "sub")), ("keys", ("piano", "keys", "rhodes", "organ", "ep")),
                   ("pads", ("pad", "string", "choir")), ("leads", ("lead", "synth", "pluck", "arp")),
                   ("fx", ("fx", "riser", "impact", "sweep")), ("vocals", ("vocal", "vox"))]
MAX_FILES = 20000


def categorise(name):
    lower = name.lower()
    for cat, words in _CATEGORY_WORDS:
        if any(re.search(r"(^|[^a-z])%s" % w, lower) for w in words):
            return cat
    return "other"


def _key_bpm(name):
    bpm = re.search(r"(\d{2,3})\s*bpm", name.lower())
    key = re.search(r"(?:^|[_\- ])([A-G][#b]?m?)(?:[_\- .]|$)", name)
    return (key.group(1) if key else ""), (int(bpm.group(1)) if bpm else 0)


class DamagedFile(Exception):
    """A file whose own structure is broken, such as a chunk that runs past the end of the file."""


def _wav_duration_ms(path):
    """The duration a WAV's fmt and data chunks give. Walks the RIFF chunks itself, so that formats the
    wave module does not know (float, extensible) still get their length; raises DamagedFile when the
    chunk structure is broken."""
    with _open_regular(path) as f:
        size = os.fstat(f.fileno()).st_size
        head = f.read(12)
        if len(head) == 12 and head[:4] == b"RF64" and head[8:12] == b"WAVE":
            return 0  # 64-bit sizes live in a ds64 chunk; the length is not worth reading them for
        if len(head) < 12 or head[:4] != b"RIFF" or head[8:12] != b"WAVE":
            raise DamagedFile("no RIFF WAVE header")
        rate, block_align, data_size = 0, 0, None
        pos = 12
        while pos + 8 <= size:
            f.seek(pos)
            chunk_id, chunk_size = struct.unpack("<4sI", f.read(8))
            if pos + 8 + chunk_size > size:
                raise DamagedFile("chunk %r runs past the end of the file" % chunk_id.decode("latin-1"))
            if chunk_id == b"fmt ":
                fmt = f.read(min(chunk_size, 16))
                if len(fmt) < 16:
                    raise DamagedFile("fmt chunk too short")
                _, _, rate, _, block_align, _ = struct.unpack("<HHIIHH", fmt)
            elif chunk_id == b"data":
                data_size = chunk_size
            pos += 8 + chunk_size + (chunk_size & 1)
    if data_size is None or rate <= 0 or block_align <= 0:
        raise DamagedFile("fmt or data chunk missing")
    return int((data_size // block_align) * 1000 / rate)


def _is_regular(path):
    try:
        return stat.S_ISREG(os.stat(path).st_mode)
    except OSError:
        return False


def _open_regular(path):
    """Opens without waiting: a named pipe or device put in place of a file raises instead of blocking."""
    fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK | getattr(os, "O_CLOEXEC", 0))
    try:
        if not stat.S_ISREG(os.fstat(fd).st_mode):
            raise DamagedFile("not a regular file")
        os.set_blocking(fd, True)
        return os.fdopen(fd, "rb")
    except BaseException:
        os.close(fd)
        raise


def _entry(path, root):
    """One library entry; raises OSError for a file that cannot be read and DamagedFile for a broken WAV."""
    name = os.path.basename(path)
    stem = os.path.splitext(name)[0]
    cat = categorise(os.path.relpath(path, root))
    key, bpm = _key_bpm(stem)
    duration_ms = _wav_duration_ms(path) if name.lower().endswith(".wav") else 0
    rel = os.path.relpath(path, root)
    import hashlib  # loads the TLS library; the command line reads this module before the backend answers
    return {"id": hashlib.sha1(path.encode("utf-8", "surrogateescape")).hexdigest()[:16], "display_name": stem,
            "name": stem, "filename": name, "path": rel, "absolute_path": path, "category": cat,
            "subcategory": os.path.basename(os.path.dirname(path)), "key": key, "bpm": bpm,
            "duration_ms": duration_ms, "tags": [t for t in re.split(r"[_\- ]+", stem.lower()) if t][:8],
            "genre_hints": [], "file_size_bytes": os.path.getsize(path), "favorite": False, "play_count": 0}


def scan_instruments(paths, send):
    folders = [as_text(p) for p in paths if as_text(p).strip()] if isinstance(paths, list) else []
    missing = [p for p in folders if not os.path.isdir(p)]
    if folders and len(missing) == len(folders):
        send("/error", {"request_id": "", "code": 400,
                        "message": "No instrument folder could be read: %s" % ", ".join(missing),
                        "recoverable": True})
        return
    instruments, sources, count, skipped, seen = {}, {}, 0, 0, 0
    for i, folder in enumerate(folders):
        send("/progress", {"request_id": "", "step": "discovering_instruments",
                           "percent": round(i / max(1, len(folders)), 3), "message": "Scanning %s" % folder})
        found = 0
        for root, dirs, files in os.walk(folder):
            dirs[:] = [d for d in dirs if not d.startswith(".")]
            for f in sorted(files):
                # A named pipe or device would block the scan on its first read.
                if not f.lower().endswith(AUDIO_EXT) or not _is_regular(os.path.join(root, f)):
                    continue
                seen += 1
                if count >= MAX_FILES:
                    continue
                try:
                    e = _entry(os.path.join(root, f), folder)
                except (OSError, DamagedFile):
                    skipped += 1  # one bad file must not cost the rest of the listing
                    continue
                instruments.setdefault(e["category"], []).append(e)
                found += 1
                count += 1
        sources[folder] = found
    message = "Found %d instruments" % count
    if skipped:
        message += " (%d damaged or unreadable file%s skipped)" % (skipped, "" if skipped == 1 else "s")
    send("/progress", {"request_id": "", "step": "discovering_instruments", "percent": 1.0, "message": message})
    send("/instruments_loaded", fit_listing(instruments, sources, count, skipped, total_found=seen - skipped))


def fit_listing(instruments, sources, count, skipped=0, budget=60000, total_found=None):
    """The listing travels in one datagram: keep entries, taken in turn from each category, while they fit.
    Files the scan found past its limit (total_found above count) are counted, never listed."""
    total = max(count, total_found or 0)
    left = {}
    if total > count:
        left = {"truncated": True, "total_found": total,
                "truncated_reason": "the scan reads at most %d files" % MAX_FILES}
    payload = dict({"categories": sorted(instruments), "instruments": instruments, "count": count,
                    "sources": sources, "skipped": skipped}, **left)
    if len(dumps(payload).encode("utf-8")) <= budget:
        return payload
    reason = "the listing fits one message"
    if total > count:
        reason += "; %d more were not read, as the scan reads at most %d files" % (total - count, MAX_FILES)
    kept = {cat: [] for cat in instruments}
    size = len(dumps(dict(payload, instruments=kept, truncated=True, total_found=total,
                          truncated_reason=reason)).encode("utf-8"))
    queues = {cat: list(entries) for cat, entries in instruments.items()}
    n = 0
    while any(queues.values()):
        for cat in sorted(queues):
            if not queues[cat]:
                continue
            entry = queues[cat].pop(0)
            extra = len(dumps(entry).encode("utf-8")) + 2
            if size + extra > budget:
                queues = {}
                break
            kept[cat].append(entry)
            size += extra
            n += 1
    return {"categories": sorted(instruments), "instruments": kept, "count": n, "sources": sources,
            "truncated": True, "total_found": total, "truncated_reason": reason, "skipped": skipped}


class Expansions:
    def __init__(self, store):
        self.store = store
        self.lock = threading.Lock()
        self.items = store.get("expansions") or {}

    def _save(self):
        self.store.put("expansions", self.items)

    def listing(self):
        with self.lock:
            out = []
            for e in sorted(self.items.values(), key=lambda e: (-e.get("priority", 0), e["name"].lower())):
                view = {k: v for k, v in e.items() if k != "instruments"}
                view["instruments_count"] = len(e.get("instruments", []))
                out.append(view)
            return {"expansions": out}

    def import_folder(self, path):
        path = os.path.abspath(os.path.expanduser(as_text(path)))
        if not os.path.isdir(path):
            return False
        eid = re.sub(r"[^a-z0-9]+", "_", os.path.basename(path).lower()).strip("_") or "expansion"
        entries = []
        for root, dirs, files in os.walk(path):
            for f in sorted(files):
                if f.lower().endswith(AUDIO_EXT) and len(entries) < MAX_FILES:
                    try:
                        e = _entry(os.path.join(root, f), path)
                    except (OSError, DamagedFile):
                        continue
                    entries.append({"id": e["id"], "display_name": e["display_name"], "name": e["name"],
                                    "path": e["absolute_path"], "expansion": eid, "category": e["category"],
                                    "subcategory": e["subcategory"], "role": e["category"], "tags": e["tags"],
                                    "source_type": "expansion", "pinned_role": "", "favorite": False,
                                    "user_edited": False})
        with self.lock:
            old = self.items.get(eid, {})
            self.items[eid] = {"id": eid, "name": os.path.basename(path), "path": path, "author": "",
                               "description": "Imported from %s" % path, "target_genres": [],
                               "enabled": old.get("enabled", True), "priority": old.get("priority", 0),
                               "instruments": entries}
            self._save()
        return True

    def scan(self, directory):
        directory = os.path.abspath(os.path.expanduser(as_text(directory)))
        if not os.path.isdir(directory):
            return 0
        n = 0
        for entry in sorted(os.listdir(directory)):
            full = os.path.join(directory, entry)
            if os.path.isdir(full) and not entry.startswith("."):
                n += self.import_folder(full)
        return n

    def enable(self, eid, enabled):
        with self.lock:
            if eid in self.items:
                self.items[eid]["enabled"] = bool(enabled)
                self._save()

    def instruments(self, eid):
        with self.lock:
            return list(self.items.get(eid, {}).get("instruments", []))

    def resolve(self, instrument, genre):
        """Best match for a requested instrument: exact name, then fuzzy, then a category fallback."""
        want = as_text(instrument).strip().lower()
        if not want:
            return None
        with self.lock:
            pool = [i for e in self.items.values() if e.get("enabled", True) for i in e.get("instruments", [])]
        exact = [i for i in pool if i["name"].lower() == want]
        words = set(re.findall(r"[a-z0-9]+", want))
        overlap = lambda i: len(words & set(re.findall(r"[a-z0-9]+", i["name"].lower())))
        fuzzy = [i for i in pool if want in i["name"].lower() or i["name"].lower() in want]
        fuzzy += sorted((i for i in pool if i not in fuzzy and overlap(i)), key=lambda i: -overlap(i))
        cat = categorise(want)
        fallback = [i for i in pool if i["category"] == cat and cat != "other"]
        for kind, hits, conf in (("exact", exact, 1.0), ("fuzzy", fuzzy, 0.7), ("fallback", fallback, 0.4)):
            if hits:
                hit = hits[0]
                return {"path": hit["path"], "name": hit["name"], "source": hit["expansion"], "match_type": kind,
                        "confidence": conf, "note": "", "requested": instrument, "genre": genre}
        return {"path": "", "name": "General MIDI", "source": "builtin", "match_type": "default", "confidence": 0.1,
                "note": "No expansion instrument matches; the General MIDI patch is used", "requested": instrument,
                "genre": genre}


def render_take(generator, req):
    """Write the WAV of a take (or of the comp of selected takes). Returns the output path; raises ValueError."""
    from . import midi, render  # the command line reads this module before the backend answers; these wait
    out = as_text(req.get("output_path")).strip()
    if not out:
        raise ValueError("Take render needs an output_path")
    if not out.lower().endswith(".wav"):
        raise ValueError("Take render output must be a .wav file: %s" % out)
    take_ids = []
    if as_bool(req.get("use_comp")) and isinstance(req.get("selected_takes"), dict):
        take_ids = [as_text(v) for v in req["selected_takes"].values() if as_text(v)]
    if not take_ids:
        take_ids = [as_text(req.get("take_id"))]
    tracks = []
    bpm = 120
    bars = 1
    for tid in take_ids:
        take = generator.takes.get(tid)
        if take is None or not os.path.isfile(take["midi_path"]):
            raise ValueError("Unknown take %s" % tid)
        song = midi.song_from_smf(midi.read_smf(take["midi_path"]))
        bpm = song.bpm
        bars = max(bars, song.bars)
        tracks.extend(song.tracks)
    for t in tracks:
        t.role = t.name.lower()
    song = midi.Song(bpm, 0, True, bars, tracks)
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    render.write_wav(out, render.normalise16(render.render_frames(song)))
    return out
