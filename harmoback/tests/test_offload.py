import multiprocessing
import os
import tempfile
import time
import unittest

from harmoback import offload, render


# The work handed to the child process must be importable by name, so it lives at module level.
def process_id(should_stop):
    return os.getpid()


def fail_with(error, should_stop):
    raise error


def wait_for_stop(marker, should_stop):
    with open(marker, "w", encoding="utf-8"):
        pass  # the test now knows the child runs
    while not should_stop():
        time.sleep(0.01)
    raise render.Cancelled()


def ignore_stop(marker, should_stop):
    with open(marker, "w", encoding="utf-8"):
        pass
    time.sleep(60)


def die(should_stop):
    os._exit(3)


def render_children():
    return [p for p in multiprocessing.active_children() if p.name == "harmoback-render"]


class OffloadTest(unittest.TestCase):
    def test_the_work_runs_in_another_process_and_its_result_comes_back(self):
        child = offload.run(process_id)
        self.assertNotEqual(child, os.getpid())
        self.assertEqual(render_children(), [])

    def test_a_failure_in_the_child_is_raised_in_the_caller(self):
        for error in (render.RenderError("fluidsynth failed with code 1"), OSError(28, "No space left on device"),
                      render.Cancelled()):
            with self.subTest(error=error):
                with self.assertRaises(type(error)) as caught:
                    offload.run(fail_with, error)
                self.assertEqual(str(caught.exception), str(error))

    def test_a_child_that_dies_without_a_result_is_a_render_error(self):
        with self.assertRaises(render.RenderError) as caught:
            offload.run(die)
        self.assertIn("exit code 3", str(caught.exception))

    def test_stopping_asks_the_child_to_stop_and_ends_one_that_does_not(self):
        for work, longest in ((wait_for_stop, 1.5), (ignore_stop, offload.STOP_GRACE_SECONDS + 3.0)):
            with self.subTest(work=work.__name__), tempfile.TemporaryDirectory() as folder:
                marker = os.path.join(folder, "running")
                started = [None]

                def should_stop():
                    if started[0] is None and os.path.exists(marker):
                        started[0] = time.monotonic()
                    return started[0] is not None

                with self.assertRaises(render.Cancelled):
                    offload.run(work, marker, should_stop=should_stop)
                self.assertLess(time.monotonic() - started[0], longest)
                self.assertEqual(render_children(), [])


if __name__ == "__main__":
    unittest.main()
