"""BYOK keys: kept in the Secret Service when one answers on the session bus, so that they outlive the
service, and in memory otherwise, which the settings report. The keyring tests run on a private bus
with a keyring of their own (Debian's dbus, gnome-keyring and libsecret-tools; scripts/deps.sh)."""
import os
import shutil
import sys
import tempfile
import unittest

from harmoback.tests.support import Backend

SECRET = "sk-keystore-test-7a6b5c4d3e"
PASSWORD = "harmoback-test-keyring"

# A private bus, the keyring unlocked with the test password read on stdin, then the service itself.
KEYRING_WRAPPER = (
    'mkdir -p "$XDG_DATA_HOME" && mkdir -p -m 700 "$XDG_RUNTIME_DIR" && '
    'printf %s "$KEYRING_PASSWORD" | gnome-keyring-daemon --unlock --components=secrets >/dev/null && '
    'exec "$@"')


class KeyringBackend(Backend):
    """The service on a session bus of its own with an unlocked keyring whose files live in `keyring_home`.
    The bus and the keyring daemon end with the service."""

    def __init__(self, keyring_home, home):
        missing = [t for t in ("dbus-run-session", "gnome-keyring-daemon", "secret-tool") if shutil.which(t) is None]
        if missing:
            raise AssertionError("missing %s: install the packages of scripts/packages.txt (scripts/deps.sh)"
                                 % ", ".join(missing))
        command = ["dbus-run-session", "--", "sh", "-c", KEYRING_WRAPPER, "sh",
                   sys.executable, "-X", "utf8", "-m", "harmoback.server", "--gateway"]
        env = {"HOME": keyring_home, "XDG_DATA_HOME": os.path.join(keyring_home, "data"),
               "XDG_RUNTIME_DIR": os.path.join(keyring_home, "runtime"), "KEYRING_PASSWORD": PASSWORD}
        super().__init__("--no-fluidsynth", home=home, command=command, env=env)

    def stop(self):
        """Ends the service the way the application does, so that the bus and keyring go with it."""
        self.send("/shutdown", {"request_id": "stop"})
        try:
            self.proc.wait(10)
        finally:
            self.close()


def byok(snapshot):
    return [p for p in snapshot["provider_instances"] if p["provider_id"] == "demo_byok"][0]


def settings(b):
    return b.request("/agent/settings/get", "{}", "/agent/settings_response").json


def files_holding(folder, text):
    found = []
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            # The keyring's sockets come and go with it and cannot be read.
            if not os.path.isfile(path) or os.path.islink(path):
                continue
            with open(path, "rb") as fh:
                if text.encode() in fh.read():
                    found.append(path)
    return found


class KeyStoreTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="harmoback_keys_")
        self.home = os.path.join(self.tmp, "home")
        self.keyring_home = os.path.join(self.tmp, "keyring")
        os.makedirs(self.home)
        os.makedirs(self.keyring_home)

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def set_key(self, b):
        start = b.mark()
        b.send("/agent/provider/key_set", {"provider_id": "demo_byok", "api_key": SECRET})
        probe = b.wait_for("/agent/provider/probe_response", timeout=10, start=start)
        self.assertIsNotNone(probe, b.log_text())
        self.assertEqual(probe.json["auth_status"], "ready")

    def test_a_key_in_the_secret_service_outlives_the_service_and_is_written_nowhere_in_clear(self):
        b = KeyringBackend(self.keyring_home, self.home)
        try:
            snap = settings(b)
            self.assertEqual(snap["api_key_storage"], "os_credential_store", b.log_text())
            self.assertFalse(byok(snap)["has_api_key"])
            self.set_key(b)
            log = b.log_text()
        finally:
            b.stop()
        self.assertNotIn(SECRET, log)

        # A new service on a new bus: the keyring, unlocked again from its files, still holds the key.
        b = KeyringBackend(self.keyring_home, self.home)
        try:
            snap = settings(b)
            self.assertEqual(snap["api_key_storage"], "os_credential_store")
            self.assertTrue(byok(snap)["has_api_key"], b.log_text())
            probe = b.request("/agent/provider/probe", {"provider_id": "demo_byok"}, "/agent/provider/probe_response")
            self.assertEqual(probe.json["auth_status"], "ready")
            deleted = b.request("/agent/provider/key_delete", {"provider_id": "demo_byok"},
                                "/agent/provider/probe_response")
            self.assertEqual(deleted.json["auth_status"], "missing_key")
            log = b.log_text()
        finally:
            b.stop()
        self.assertNotIn(SECRET, log)
        # The keyring's file is encrypted; nothing else of the service's holds the key at all.
        self.assertEqual(files_holding(self.tmp, SECRET), [])

        # Deleted means deleted from the keyring too.
        b = KeyringBackend(self.keyring_home, self.home)
        try:
            self.assertFalse(byok(settings(b))["has_api_key"])
        finally:
            b.stop()

    def test_without_a_session_bus_keys_stay_in_memory_and_the_settings_say_so(self):
        b = Backend("--no-fluidsynth", home=self.home)
        try:
            self.assertEqual(settings(b)["api_key_storage"], "memory")
            self.set_key(b)
            self.assertTrue(byok(settings(b))["has_api_key"])
            self.assertEqual(b.terminate(), 0)
            log = b.log_text()
        finally:
            b.close()
        self.assertNotIn(SECRET, log)
        self.assertIn("kept in memory", log)

        b = Backend("--no-fluidsynth", home=self.home)
        try:
            self.assertFalse(byok(settings(b))["has_api_key"], "a key in memory ends with the service")
        finally:
            b.close()
        self.assertEqual(files_holding(self.tmp, SECRET), [])


if __name__ == "__main__":
    unittest.main()
