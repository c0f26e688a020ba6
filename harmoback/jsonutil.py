"""JSON in and out of the link: raw UTF-8 out, lenient parsing in."""
import json
import math
import re

_BEL_ESCAPE = re.compile(r'(?<!\\)((?:\\\\)*)\\a')


def dumps(obj):
    return json.dumps(_finite(obj), ensure_ascii=False, allow_nan=False)


def _finite(obj):
    if isinstance(obj, float) and not math.isfinite(obj):
        return 0.0
    if isinstance(obj, dict):
        return {k: _finite(v) for k, v in obj.items()}
    if isinstance(obj, (list, tuple)):
        return [_finite(v) for v in obj]
    return obj


def loads_lenient(text):
    """Parse a payload; the app's writer may emit \\a escapes. Anything that is not an object reads as {}."""
    if not isinstance(text, str) or not text.strip():
        return {}
    try:
        value = json.loads(text)
    except ValueError:
        try:
            value = json.loads(_BEL_ESCAPE.sub(lambda m: m.group(1) + "\\u0007", text))
        except ValueError:
            return {}
    return value if isinstance(value, dict) else {}


def as_int(value, default=0):
    try:
        if isinstance(value, str):
            value = float(value.strip())
        result = int(round(float(value)))
        return result
    except (TypeError, ValueError, OverflowError):
        return default


def as_float(value, default=0.0):
    try:
        result = float(value)
        return result if math.isfinite(result) else default
    except (TypeError, ValueError):
        return default


def as_bool(value, default=False):
    if value is None:
        return default
    if isinstance(value, str):
        return value.strip().lower() in ("1", "true", "yes", "on")
    return bool(value)


def as_text(value, default=""):
    if value is None:
        return default
    if isinstance(value, bool):
        return "true" if value else "false"
    return value if isinstance(value, str) else str(value)
