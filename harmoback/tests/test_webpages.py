import json
import os
import tempfile
import unittest
import urllib.error
import urllib.request

from harmoback.webpages import WebPages


class WebPagesTest(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp()
        self.pages = WebPages(0, self.home, lambda *_: None)
        self.assertTrue(self.pages.start())
        self.base = "http://127.0.0.1:%d" % self.pages.port
        opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
        self.open = opener.open

    def tearDown(self):
        self.pages.stop()

    def test_sandbox_page_is_isolated_and_names_its_bridge(self):
        with self.open(self.base + "/sandbox", timeout=10) as r:
            self.assertEqual(r.headers["Cross-Origin-Opener-Policy"], "same-origin")
            self.assertEqual(r.headers["Cross-Origin-Embedder-Policy"], "require-corp")
            self.assertIn("window.OrvaneSandboxBridge", r.read().decode())

    def test_tone_handoff_writes_a_wav_into_the_handoff_folder(self):
        request = urllib.request.Request(self.base + "/handoff/tone", data=b"", method="POST")
        with self.open(request, timeout=10) as r:
            self.assertEqual(json.loads(r.read()), {"path": "tone.wav"})
        with open(os.path.join(self.pages.sandbox_dir, "handoff", "tone.wav"), "rb") as f:
            head = f.read(12)
        self.assertEqual(head[:4], b"RIFF")
        self.assertEqual(head[8:12], b"WAVE")

    def test_browser_info_names_the_served_pages(self):
        info = self.pages.browser_info()
        self.assertEqual(info["sandbox_url"], self.base + "/sandbox")
        self.assertEqual(info["sandbox_origin"], self.base)
        self.assertEqual(info["sandbox_dir"], self.pages.sandbox_dir)
        taken = WebPages(self.pages.port, self.home, lambda *_: None)
        self.assertFalse(taken.start())
        self.assertEqual(taken.browser_info()["sandbox_url"], "")

    def test_a_home_that_takes_no_folder_still_serves_the_pages(self):
        # A regular file where the home should be refuses every folder, also for root.
        blocked = os.path.join(self.home, "blocked")
        with open(blocked, "w") as f:
            f.write("not a folder")
        pages = WebPages(0, blocked, lambda *_: None)
        self.assertTrue(pages.start())
        try:
            base = "http://127.0.0.1:%d" % pages.port
            with self.open(base + "/sandbox", timeout=10) as r:
                self.assertEqual(r.status, 200)
            request = urllib.request.Request(base + "/handoff/tone", data=b"", method="POST")
            with self.assertRaises(urllib.error.HTTPError) as failed:
                self.open(request, timeout=10)
            self.assertEqual(failed.exception.code, 500)
            self.assertEqual(json.loads(failed.exception.read()), {"error": "hand-off not written: Not a directory"})
        finally:
            pages.stop()


if __name__ == "__main__":
    unittest.main()
