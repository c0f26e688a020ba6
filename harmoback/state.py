"""Service state kept under <home>/.orvane. Secrets are never part of it."""
import json
import os
import threading


class StateStore:
    def __init__(self, home):
        self.dir = os.path.join(home, ".orvane")
        self.path = os.path.join(self.dir, "standin_state.json")
        self.lock = threading.Lock()
        self.data = self._load()

    def _load(self):
        try:
            with open(self.path, encoding="utf-8") as fh:
                data = json.load(fh)
            return data if isinstance(data, dict) else {}
        except (OSError, ValueError):
            return {}

    def get(self, key, default=None):
        with self.lock:
            return self.data.get(key, default)

    def put(self, key, value):
        with self.lock:
            self.data[key] = value
            self._save()

    def _save(self):
        os.makedirs(self.dir, exist_ok=True)
        tmp = self.path + ".tmp"
        with open(tmp, "w", encoding="utf-8") as fh:
            json.dump(self.data, fh, ensure_ascii=False, indent=1)
        os.replace(tmp, self.path)

    def append_line(self, name, obj):
        os.makedirs(self.dir, exist_ok=True)
        with self.lock, open(os.path.join(self.dir, name), "a", encoding="utf-8") as fh:
            fh.write(json.dumps(obj, ensure_ascii=False) + "\n")
