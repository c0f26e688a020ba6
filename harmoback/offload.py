"""Audio work in a child process: Python runs one thread of a process at a time, so a render on one of the
service's own threads would hold up the thread that answers /ping for milliseconds at a stretch."""
import multiprocessing
import os
import threading
import time

from . import render

# A fresh interpreter: fork would copy a process full of threads, and locks some of them may hold.
_CONTEXT = multiprocessing.get_context("spawn")
STOP_GRACE_SECONDS = 2.0
RENDER_NICENESS = 10


def run(function, *args, should_stop=lambda: False, poll=0.02, **kwargs):
    """function(*args, should_stop=..., **kwargs) in a child process; returns its result or raises its exception.

    function must be a module-level function. When should_stop() turns true the child is asked to stop (its
    should_stop turns true), ended if it does not within STOP_GRACE_SECONDS, and render.Cancelled is raised."""
    receiver, sender = _CONTEXT.Pipe(duplex=False)
    stop = _CONTEXT.Event()
    process = _CONTEXT.Process(target=_child, args=(sender, stop, os.getpid(), function, args, kwargs),
                               name="harmoback-render", daemon=True)
    process.start()
    sender.close()
    try:
        while not receiver.poll(poll):
            if should_stop():
                stop.set()
                process.join(STOP_GRACE_SECONDS)
                raise render.Cancelled()
        try:
            outcome, value = receiver.recv()
        except EOFError:
            process.join(1.0)
            raise render.RenderError("the render process ended without a result (exit code %s)" % process.exitcode)
    finally:
        receiver.close()
        if process.is_alive():
            process.join(0.5)
        if process.is_alive():
            process.terminate()
            process.join(1.0)
    if outcome == "error":
        raise value
    return value


def _child(sender, stop, parent, function, args, kwargs):
    def should_stop():
        return stop.is_set() or os.getppid() != parent

    # Below the service's own threads, so the scheduler lets the one answering /ping in first.
    try:
        os.nice(RENDER_NICENESS)
    except (AttributeError, OSError):
        pass
    # A service that died or was killed leaves no render running on.
    threading.Thread(target=_end_with_parent, args=(parent,), daemon=True).start()
    try:
        outcome = ("ok", function(*args, should_stop=should_stop, **kwargs))
    except BaseException as exc:  # every failure goes back to the service, which decides
        outcome = ("error", exc)
    try:
        sender.send(outcome)
    except Exception as exc:  # a result or exception that cannot be pickled
        sender.send(("error", render.RenderError("render result could not be returned: %r" % exc)))
    sender.close()


def _end_with_parent(parent):
    while os.getppid() == parent:
        time.sleep(0.5)
    time.sleep(STOP_GRACE_SECONDS)  # the render sees should_stop and cleans up meanwhile
    os._exit(1)
