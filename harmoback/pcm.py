"""Sample-buffer arithmetic on little-endian signed PCM bytes.

Uses the C routines of the standard audioop module where it exists (Python up to 3.12) and
plain-Python equivalents otherwise, so the renderer keeps working, only slower."""
import array
import sys
import warnings

with warnings.catch_warnings():
    warnings.simplefilter("ignore", DeprecationWarning)
    try:
        import audioop as _audioop
    except ImportError:  # Python 3.13+
        _audioop = None

_TYPECODE = {2: "h", 4: "i"}
_LIMIT = {2: 32767, 4: 2147483647}


def _arr(data, width):
    a = array.array(_TYPECODE[width])
    a.frombytes(bytes(data))
    if sys.byteorder == "big":
        a.byteswap()
    return a


def _bytes(a):
    if sys.byteorder == "big":
        a.byteswap()
    return a.tobytes()


def _clip(v, width):
    lim = _LIMIT[width]
    return lim if v > lim else (-lim - 1 if v < -lim - 1 else v)


def add(a, b, width):
    if _audioop:
        return _audioop.add(a, b, width)
    x, y = _arr(a, width), _arr(b, width)
    return _bytes(array.array(_TYPECODE[width], (_clip(p + q, width) for p, q in zip(x, y))))


def mul(data, width, factor):
    if _audioop:
        return _audioop.mul(data, width, factor)
    return _bytes(array.array(_TYPECODE[width], (_clip(int(v * factor), width) for v in _arr(data, width))))


def peak(data, width):
    if _audioop:
        return _audioop.max(data, width)
    a = _arr(data, width)
    return max((abs(v) for v in a), default=0)


def rms(data, width):
    if _audioop:
        return _audioop.rms(data, width)
    a = _arr(data, width)
    return int((sum(v * v for v in a) / len(a)) ** 0.5) if a else 0


def tostereo(data, width, left, right):
    if _audioop:
        return _audioop.tostereo(data, width, left, right)
    out = array.array(_TYPECODE[width])
    for v in _arr(data, width):
        out.append(_clip(int(v * left), width))
        out.append(_clip(int(v * right), width))
    return _bytes(out)


def tomono(data, width, left, right):
    if _audioop:
        return _audioop.tomono(data, width, left, right)
    a = _arr(data, width)
    return _bytes(array.array(_TYPECODE[width], (_clip(int(a[i] * left + a[i + 1] * right), width)
                                                  for i in range(0, len(a) - 1, 2))))


def lin2lin(data, width, new_width):
    if width == new_width:
        return bytes(data)
    if _audioop:
        return _audioop.lin2lin(data, width, new_width)
    a = _arr(data, width)
    shift = 8 * abs(width - new_width)
    if new_width < width:
        return _bytes(array.array(_TYPECODE[new_width], (v >> shift for v in a)))
    return _bytes(array.array(_TYPECODE[new_width], (v << shift for v in a)))


def to_width(data, width, new_width):
    """Convert between 1-, 2-, 3- and 4-byte PCM (8-bit WAV data is unsigned)."""
    if width == new_width:
        return bytes(data)
    if _audioop:
        if width == 1:
            data = _audioop.bias(data, 1, -128)
        return _audioop.lin2lin(data, width, new_width)
    if width == 1:
        return _bytes(array.array(_TYPECODE[new_width], ((b - 128) << (8 * new_width - 8) for b in data)))
    if width == 3:
        vals = [int.from_bytes(data[i:i + 3], "little", signed=True) for i in range(0, len(data) - 2, 3)]
        return _bytes(array.array(_TYPECODE[new_width], ((v << 8) >> (32 - 8 * new_width) if new_width == 2 else v << 8 for v in vals)))
    return lin2lin(data, width, new_width)


def resample(data, width, channels, rate_in, rate_out):
    if rate_in == rate_out:
        return bytes(data)
    if _audioop:
        return _audioop.ratecv(data, width, channels, rate_in, rate_out, None)[0]
    a = _arr(data, width)
    frames = len(a) // channels
    n_out = int(frames * rate_out / rate_in)
    out = array.array(_TYPECODE[width])
    for i in range(n_out):
        src = min(frames - 1, int(i * rate_in / rate_out))
        out.extend(a[src * channels:(src + 1) * channels])
    return _bytes(out)
