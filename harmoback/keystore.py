"""Where the users' API keys live: the desktop's Secret Service (through secret-tool) when one answers on
the session bus, else this process's memory. A key is never logged, never passed on a command line and
never written to the service's own files."""
import os
import shutil
import subprocess
import threading

# What the settings snapshot reports in "api_key_storage".
SECRET_SERVICE = "os_credential_store"
MEMORY = "memory"

ATTRIBUTE_SERVICE = ("service", "harmoback")
TOOL_TIMEOUT_S = 3.0


class KeyStore:
    """Keys by provider id. Thread-safe; the secret-tool calls run outside the caller's own lock."""

    def __init__(self, log=lambda *_: None, tool=None, environ=None):
        self.log = log
        self.lock = threading.Lock()
        self.keys = {}
        self.locked = set()  # providers whose stored key sits in a locked keyring
        env = os.environ if environ is None else environ
        self.tool = tool if tool is not None else shutil.which("secret-tool")
        # No session bus: nothing to ask, and secret-tool would try to start one of its own.
        self.kind = SECRET_SERVICE if self.tool and env.get("DBUS_SESSION_BUS_ADDRESS") and self._answers() else MEMORY
        self.log("api keys: %s" % ("kept in the Secret Service" if self.kind == SECRET_SERVICE
                                   else "kept in memory until the service stops"))

    # ---- secret-tool ----

    def _run(self, args, secret=None):
        """(return code, stdout, stderr), or None when the tool could not run or did not finish in time."""
        try:
            done = subprocess.run([self.tool] + args, input=secret if secret is not None else "",
                                  capture_output=True, text=True, timeout=TOOL_TIMEOUT_S, close_fds=True)
        except (OSError, subprocess.SubprocessError):
            return None
        return done.returncode, done.stdout, done.stderr

    @staticmethod
    def _attributes(pid):
        return list(ATTRIBUTE_SERVICE) + ["provider_id", pid]

    def _answers(self):
        # A lookup of a name nobody stores: "not found" (code 1, nothing on stderr) means a service answered.
        out = self._run(["lookup"] + list(ATTRIBUTE_SERVICE) + ["provider_id", "harmoback-probe"])
        return out is not None and (out[0] == 0 or (out[0] == 1 and not out[2].strip()))

    # ---- keys ----

    def _search(self, pid):
        """True when a locked item holds the key, False when no item does, None when the search failed."""
        # A locked item answers a lookup as "not found"; a search still lists it and says it is locked.
        out = self._run(["search"] + self._attributes(pid))
        if out is None or out[0] != 0:
            return None
        if "locked" in out[2].lower():
            return True
        return None if out[1].strip() else False

    def _read(self, pid):
        out = self._run(["lookup"] + self._attributes(pid))
        if out is not None and out[0] == 0 and out[1].strip():
            with self.lock:
                self.keys[pid] = out[1].strip()
                self.locked.discard(pid)
            return
        # An unlock prompt left open or a search that fails says nothing new: the key stays as it was.
        locked = self._search(pid)
        with self.lock:
            if locked:
                self.locked.add(pid)
            elif locked is False:
                self.locked.discard(pid)

    def load(self, pids):
        """Reads the stored keys of these providers at start-up."""
        if self.kind != SECRET_SERVICE:
            return
        for pid in pids:
            self._read(pid)
        if self.locked:
            self.log("api keys: the keyring is locked; %d stored key(s) are read once it is unlocked" % len(self.locked))

    def retry_locked(self):
        """Reads again the keys a locked keyring held back; the keyring may have been unlocked since."""
        with self.lock:
            pids = sorted(self.locked)
        for pid in pids:
            self._read(pid)

    def is_locked(self, pid):
        with self.lock:
            return pid in self.locked and pid not in self.keys

    def has(self, pid):
        with self.lock:
            return pid in self.keys

    def put(self, pid, key):
        with self.lock:
            self.locked.discard(pid)
        if self.kind == SECRET_SERVICE:
            out = self._run(["store", "--label=Orvane backend key for %s" % pid] + self._attributes(pid), secret=key)
            if out is None or out[0] != 0:
                # A locked or refusing store: the key still works, but only while this process runs, and
                # the settings say so from now on.
                self.log("api keys: the Secret Service refused a key; keys are kept in memory from now on")
                self.kind = MEMORY
        with self.lock:
            self.keys[pid] = key

    def delete(self, pid):
        with self.lock:
            self.keys.pop(pid, None)
            self.locked.discard(pid)
        if self.kind == SECRET_SERVICE:
            self._run(["clear"] + self._attributes(pid))
