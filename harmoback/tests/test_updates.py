import hashlib
import json
import unittest
import urllib.error
import urllib.request

from harmoback.updates import UpdateFeed, installer_bytes


class NoRedirect(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, *args, **kwargs):
        return None


class UpdateFeedTest(unittest.TestCase):
    def start(self, *faults):
        feed = UpdateFeed(0, "2.1.0", faults)
        self.assertTrue(feed.start())
        self.addCleanup(feed.stop)
        opener = urllib.request.build_opener(urllib.request.ProxyHandler({}), NoRedirect())
        return feed, opener.open

    def test_the_manifest_names_the_installer_it_serves_with_its_size_and_digest(self):
        feed, open_ = self.start()
        with open_(feed.base() + "/v1/manifest", timeout=10) as r:
            manifest = json.loads(r.read())
        with open_(manifest["download_url"], timeout=10) as r:
            data = r.read()
        self.assertEqual(manifest["latest_version"], "2.1.0")
        self.assertEqual(manifest["size_bytes"], len(data))
        self.assertEqual(manifest["sha256"].lower(), hashlib.sha256(data).hexdigest())

    def test_each_fault_breaks_exactly_what_it_names(self):
        good = installer_bytes("2.1.0")
        cases = [
            ("corrupt", lambda m, d, loc: self.assertNotEqual(hashlib.sha256(d).hexdigest(), m["sha256"].lower())),
            ("wrong-size", lambda m, d, loc: self.assertEqual(m["size_bytes"], len(good) + 1)),
            ("no-checksum", lambda m, d, loc: self.assertEqual(m["sha256"], "pending")),
            ("redirect", lambda m, d, loc: self.assertEqual(loc, "/v1/installer")),
            ("redirect-off-https", lambda m, d, loc: self.assertTrue(loc.startswith("http://localhost:"))),
        ]
        for fault, check in cases:
            with self.subTest(fault):
                feed, open_ = self.start(fault)
                with open_(feed.base() + "/v1/manifest", timeout=10) as r:
                    manifest = json.loads(r.read())
                location, data = "", b""
                try:
                    with open_(manifest["download_url"], timeout=10) as r:
                        data = r.read()
                except urllib.error.HTTPError as e:
                    location = e.headers.get("Location", "")
                check(manifest, data, location)

    def test_a_failing_manifest_answers_500(self):
        feed, open_ = self.start("http-500")
        with self.assertRaises(urllib.error.HTTPError) as caught:
            open_(feed.base() + "/v1/manifest", timeout=10)
        self.assertEqual(caught.exception.code, 500)

    def test_a_manifest_that_never_ends_keeps_coming(self):
        for fault in ("endless", "trickle"):
            with self.subTest(fault):
                feed, open_ = self.start(fault)
                with open_(feed.base() + "/v1/manifest", timeout=10) as r:
                    self.assertIsNone(r.headers.get("Content-Length"))
                    got = b""
                    while len(got) < 300:
                        got += r.read(100)
                self.assertTrue(got.startswith(b'{"release_notes": "aaa'))

    def test_a_given_manifest_body_is_served_as_it_is(self):
        feed = UpdateFeed(0, "2.1.0", (), manifest_body=b"[[[[")
        self.assertTrue(feed.start())
        self.addCleanup(feed.stop)
        opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
        with opener.open(feed.base() + "/v1/manifest", timeout=10) as r:
            self.assertEqual(r.read(), b"[[[[")


if __name__ == "__main__":
    unittest.main()
