"""The start: the ports answer before the service behind them is built, and nothing sent meanwhile is lost."""
import sys
import threading
import unittest

from harmoback.tests.support import Backend

# The service's construction stretched by a second, so that what comes before it can be seen.
SLOW_SERVICE = """
import sys, time
from harmoback import server, service
build = service.Service.__init__
def slow(self, *args):
    time.sleep(1.0)
    build(self, *args)
service.Service.__init__ = slow
sys.exit(server.main(sys.argv[1:]))
"""


class StartTest(unittest.TestCase):
    def test_pong_comes_before_the_service_and_what_came_meanwhile_is_answered_in_order(self):
        b = Backend("--no-fluidsynth", command=[sys.executable, "-X", "utf8", "-c", SLOW_SERVICE])
        try:
            # The fixture returns at the first pong.
            self.assertNotIn("listening on", b.log_text())
            start = b.mark()
            answered = {}
            call = threading.Thread(target=lambda: answered.update(b.rpc("genre/list_packs", {})))
            call.start()
            for address in ("/agent/providers", "/agent/settings/get", "/genres"):
                b.send(address, "{}")
            call.join(10)
            self.assertTrue(answered.get("result", {}).get("genres"), answered)
            self.assertIsNotNone(b.wait_for("/genres_loaded", timeout=10, start=start))
            replies = [m.address for m in b.since(start)
                       if m.address in ("/agent/providers_response", "/agent/settings_response", "/genres_loaded")]
            self.assertEqual(replies, ["/agent/providers_response", "/agent/settings_response", "/genres_loaded"])
            self.assertIn("listening on", b.log_text())
        finally:
            b.close()


if __name__ == "__main__":
    unittest.main()
