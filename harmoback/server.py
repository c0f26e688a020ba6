"""The stand-in backend service: OSC over UDP for the application's messages, JSON-RPC over HTTP for its calls.

The ports listen and /ping is answered before the service behind them is imported and built (harmoback.service):
the window then sees a backend that has started as soon as the interpreter runs, and what it sends meanwhile
waits in order."""
import argparse
import os
import signal
import socket
import sys

from . import library
from .transport import PortInUse, Transport


def parse_args(argv):
    env = os.environ.get
    p = argparse.ArgumentParser(prog="harmoback.server", description="Offline stand-in for the generation backend")
    p.add_argument("--gateway", action="store_true", default=True, help="serve OSC and JSON-RPC (the default)")
    p.add_argument("--server", action="store_true", help="same as --gateway")
    p.add_argument("--port", type=int, default=int(env("HARMOBACK_PORT", 9000)), help="UDP port to listen on (0 picks a free one, named when it listens)")
    p.add_argument("--reply-port", type=int, default=int(env("HARMOBACK_REPLY_PORT", 9001)),
                   help="UDP port of the application on 127.0.0.1")
    p.add_argument("--http-port", type=int, default=int(env("HARMOBACK_HTTP_PORT", 8765)), help="JSON-RPC port (0 picks a free one, named when it listens)")
    p.add_argument("--web-port", type=int, default=int(env("HARMOBACK_WEB_PORT", 18421)),
                   help="port of the documentation and sandbox pages (0 picks a free one)")
    p.add_argument("--home", default=env("HARMOBACK_HOME", os.path.expanduser("~")),
                   help="folder that holds .orvane (default: the user's home)")
    p.add_argument("--verbose", action="store_true")
    p.add_argument("--delay", type=float, default=float(env("HARMOBACK_DELAY", 0) or 0),
                   help="test hook: stretch every generation by S seconds")
    p.add_argument("--drop", action="append", default=[a for a in env("HARMOBACK_DROP", "").split(",") if a],
                   metavar="ADDR", help="test hook: never send this reply address (repeatable)")
    p.add_argument("--no-pong-after-ack", action="store_true", default=bool(env("HARMOBACK_NO_PONG_AFTER_ACK")),
                   help="test hook: stop answering /ping once a generation was acknowledged")
    p.add_argument("--fail-generate", default=env("HARMOBACK_FAIL_GENERATE", ""), metavar="CODE:MSG",
                   help="test hook: fail every generation with this code and message")
    p.add_argument("--fail-result", default=env("HARMOBACK_FAIL_RESULT", ""), metavar="CODE:MSG",
                   help="test hook: end every generation with a result that reports this failure")
    p.add_argument("--no-ack", action="store_true", default=bool(env("HARMOBACK_NO_ACK")),
                   help="test hook: never acknowledge a generation (the job still runs)")
    p.add_argument("--silent-after-ack", action="store_true", default=bool(env("HARMOBACK_SILENT_AFTER_ACK")),
                   help="test hook: send nothing at all, pongs included, once a generation was acknowledged")
    p.add_argument("--schema-warning", action="store_true", default=bool(env("HARMOBACK_SCHEMA_WARNING")),
                   help="test hook: answer every generation with a schema version warning as well")
    p.add_argument("--status-without-result", action="store_true",
                   default=bool(env("HARMOBACK_STATUS_WITHOUT_RESULT")),
                   help="test hook: get_status reports finished tasks without their result")
    p.add_argument("--finish-cancelled", action="store_true", default=bool(env("HARMOBACK_FINISH_CANCELLED")),
                   help="test hook: a cancelled job still runs to its end and sends its result")
    p.add_argument("--answer-bpm-file", default=env("HARMOBACK_ANSWER_BPM_FILE", ""), metavar="PATH",
                   help="test control: while this file holds a tempo, every song is made at it, whatever was asked")
    p.add_argument("--chunk-agent", type=int, default=int(env("HARMOBACK_CHUNK_AGENT", 0) or 0), metavar="N",
                   help="test hook: send every agent reply as /agent/chunk parts of at most N bytes")
    p.add_argument("--no-fluidsynth", action="store_true", default=bool(env("HARMOBACK_NO_FLUIDSYNTH")),
                   help="always use the built-in renderer")
    p.add_argument("--simulate-local-gpu", action="store_true", default=bool(env("HARMOBACK_SIMULATE_LOCAL_GPU")),
                   help="report a local stem-server install and play its start-up")
    p.add_argument("--stems-backend", default=env("HARMOBACK_STEMS_BACKEND", ""), metavar="MODE",
                   help="the neural-stems backend at start, over the stored one (e.g. disabled)")
    p.add_argument("--rsi-previous-version", default=env("HARMOBACK_RSI_PREVIOUS_VERSION", ""), metavar="V",
                   help="test hook: the local model registry starts with this previous stable checkpoint")
    p.add_argument("--vram-hint-mb", type=int, default=int(env("HARMOBACK_VRAM_HINT_MB", -1) or -1), metavar="MB",
                   help="the GPU memory the settings report (default 24576 with --simulate-local-gpu, else 0)")
    p.add_argument("--acp-installed", action="store_true", default=bool(env("HARMOBACK_ACP_INSTALLED")),
                   help="test hook: count every ACP host's command as installed, so its sign-in states can be reached")
    p.add_argument("--overdub-actions", default=env("HARMOBACK_OVERDUB_ACTIONS", ""), metavar="JSON",
                   help="a JSON array of DAW actions every vocal overdub reply carries")
    p.add_argument("--refuse-rpc", action="append", metavar="METHOD",
                   default=[m for m in env("HARMOBACK_REFUSE_RPC", "").split(",") if m],
                   help="answer that JSON-RPC method with {\"ok\": false} and no message (repeatable)")
    p.add_argument("--verifier-fault", action="append", metavar="GATE:MESSAGE",
                   default=[f for f in env("HARMOBACK_VERIFIER_FAULT", "").split(",") if f],
                   help="a fault every verifier report carries, failing its hard gate (repeatable)")
    p.add_argument("--rsi-proposal", action="append", metavar="GENRE",
                   default=[g for g in env("HARMOBACK_RSI_PROPOSAL", "").split(",") if g],
                   help="test control: start with a pending genre-pack proposal for this genre (repeatable)")
    p.add_argument("--update-feed", default=env("HARMOBACK_UPDATE_FEED", ""), metavar="VERSION",
                   help="test control: serve an update manifest for this release and its installer on loopback")
    p.add_argument("--update-port", type=int, default=int(env("HARMOBACK_UPDATE_PORT", 18422)),
                   help="port of the update feed (0 picks a free one)")
    p.add_argument("--update-fault", action="append", metavar="FAULT",
                   default=[f for f in env("HARMOBACK_UPDATE_FAULT", "").split(",") if f],
                   help="corrupt, wrong-size, no-checksum, no-size, redirect, redirect-off-https, http-500, endless,"
                        " trickle, installer-endless or installer-trickle (repeatable)")
    p.add_argument("--update-manifest-file", default=env("HARMOBACK_UPDATE_MANIFEST_FILE", ""), metavar="PATH",
                   help="test control: the update feed serves this file's bytes as its manifest")
    p.add_argument("--update-delay", type=float, default=float(env("HARMOBACK_UPDATE_DELAY", 0) or 0),
                   help="every update feed request waits this many seconds first")
    p.add_argument("--scan-limit", type=int, default=int(env("HARMOBACK_SCAN_LIMIT", 0) or 0), metavar="N",
                   help="test hook: an instrument scan reads at most N files (default %d)" % library.MAX_FILES)
    return p.parse_args(argv)


# The service's threads hand the interpreter over this often, so the one answering /ping waits at most this
# long behind the Python work of the others (composing, files, reports); renders run in a child process.
SWITCH_INTERVAL_SECONDS = 0.0005


def log(text):
    print("[harmoback] " + text, flush=True)


def listen_on(port):
    """A listening JSON-RPC socket on 127.0.0.1; address reuse only lets a restart bind past TIME_WAIT sockets
    (Linux still refuses a second listener on the port)."""
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    try:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        sock.bind(("127.0.0.1", port))
        sock.listen(5)
    except OSError:
        sock.close()
        raise
    return sock


def listen(args):
    """Binds both ports and answers /ping; a call or message that comes before the service waits for it."""
    transport = Transport(args.port, args.reply_port, log, args.drop, args.chunk_agent, args.no_pong_after_ack,
                          args.no_ack, args.silent_after_ack)
    try:
        http_listener = listen_on(args.http_port)
    except OSError as exc:
        transport.sock.close()
        raise PortInUse("HTTP port %d is already in use (%s)" % (args.http_port, exc.strerror)) from exc
    transport.listen()
    return transport, http_listener


def main(argv=None):
    args = parse_args(sys.argv[1:] if argv is None else argv)
    sys.setswitchinterval(SWITCH_INTERVAL_SECONDS)
    try:
        transport, http_listener = listen(args)
    except PortInUse as exc:
        print("[harmoback] %s; is another backend running?" % exc, file=sys.stderr, flush=True)
        return 1
    from .service import Service  # most of the start's time: imported once the ports answer
    service = Service(args, transport, http_listener, log)
    parent = os.getppid()

    def on_term(*_):
        # A SIGTERM after the application died (its parent-death signal) has nobody to answer:
        # leave at once, so the ports are free for the next start even on a loaded machine.
        if os.getppid() != parent:
            os._exit(0)
        service.stop.set()

    signal.signal(signal.SIGTERM, on_term)
    signal.signal(signal.SIGINT, lambda *_: service.stop.set())
    service.run()
    return 0


if __name__ == "__main__":
    code = main()
    sys.stdout.flush()
    sys.stderr.flush()
    # Worker threads may be mid-render; they hold nothing that needs a clean stop.
    os._exit(code)
