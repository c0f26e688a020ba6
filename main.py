"""Entry point of the stand-in backend: `python3 main.py --server`."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harmoback.server import main  # noqa: E402

if __name__ == "__main__":
    code = main([a for a in sys.argv[1:]])
    sys.stdout.flush()
    sys.stderr.flush()
    os._exit(code)
