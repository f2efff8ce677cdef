"""tessera.read: the package's own symbols read back from every kind of
source (paths, bytes, file objects, PIL images of every mode, numpy arrays of
any strides), every field of the result against the QRCode that made it (and
a segment's ISO-8859-1 fallback, from a symbol kept as text), the options, the
errors, and threads reading at once."""

import io
import os
import pathlib
import threading

import numpy as np
import pytest
import tessera
from PIL import Image
from test_threads import ran_inside

SCALE = 4  # pixels per module


def picture(code, kind="png"):
    return getattr(code, kind)(scale=SCALE)


def grey(code):
    """The symbol's pixels, height x width uint8, 0 dark."""
    with Image.open(io.BytesIO(picture(code))) as image:
        return np.array(image.convert("L"))


def only(found, code):
    """The one symbol found, checked against the QRCode that made it."""
    assert len(found) == 1, found
    symbol = found[0]
    assert (symbol.version, symbol.error, symbol.mask) == (code.version, code.error, code.mask)
    return symbol


CODE = tessera.QRCode("READ ME BACK")


# ---- every kind of source ----

@pytest.fixture(scope="module")
def png_file(tmp_path_factory):
    path = tmp_path_factory.mktemp("read") / "symbol.png"
    path.write_bytes(picture(CODE))
    return path


@pytest.mark.parametrize("make", [
    lambda path: str(path),
    lambda path: path,  # os.PathLike
    lambda path: path.read_bytes(),
    lambda path: bytearray(path.read_bytes()),
    lambda path: memoryview(path.read_bytes()),
    lambda path: memoryview(b"xx" + path.read_bytes())[2:],
    lambda path: memoryview(bytes(b for byte in path.read_bytes() for b in (byte, 0)))[::2],  # every other byte
    lambda path: np.frombuffer(path.read_bytes(), dtype=np.uint8),  # one dimension: the file's bytes
    lambda path: io.BytesIO(path.read_bytes()),
    lambda path: open(path, "rb"),
    lambda path: open(path, "rb", buffering=0),
], ids=["str", "pathlib", "bytes", "bytearray", "memoryview", "memoryview-offset", "memoryview-step", "numpy-1d",
        "bytesio", "open-file", "raw-file"])
def test_every_kind_of_picture_source(png_file, make):
    source = make(png_file)
    try:
        assert only(tessera.read(source), CODE).text == "READ ME BACK"
    finally:
        if hasattr(source, "close"):
            source.close()


def test_a_name_that_is_not_utf8(tmp_path):
    path = os.path.join(os.fsencode(tmp_path), b"caf\xe9.png")
    with open(path, "wb") as file:
        file.write(picture(CODE))
    assert only(tessera.read(os.fsdecode(path)), CODE).text == "READ ME BACK"


def _sixteen_bit_grey(image):
    # A 16-bit grey PNG comes back from Pillow in mode "I", 0 .. 65535.
    buffer = io.BytesIO()
    Image.fromarray(np.array(image.convert("L"), dtype=np.uint16) * 257).save(buffer, "PNG")
    return Image.open(io.BytesIO(buffer.getvalue()))


@pytest.mark.parametrize("convert", [
    lambda image: image.convert("L"),
    lambda image: image.convert("RGB"),
    lambda image: image.convert("RGBA"),
    lambda image: image.convert("1"),
    lambda image: image.convert("P"),
    lambda image: image.convert("LA"),
    lambda image: image.convert("CMYK"),
    lambda image: image.convert("F"),
    lambda image: image.convert("L").point(lambda v: v / 255.0, "F"),  # 0.0 .. 1.0
    _sixteen_bit_grey,
], ids=["L", "RGB", "RGBA", "1", "P", "LA", "CMYK", "F", "F-unit", "I-16-bit"])
def test_pil_images_of_every_mode(convert):
    with Image.open(io.BytesIO(picture(CODE))) as image:
        converted = convert(image)
    assert only(tessera.read(converted), CODE).text == "READ ME BACK"


def test_numpy_arrays_of_any_layout():
    pixels = grey(CODE)
    rgb = np.dstack([pixels] * 3)
    rgba = np.dstack([pixels] * 3 + [np.zeros_like(pixels)])  # alpha is not used
    # Blue modules on red are dark on light only when red and blue are read
    # from the right bytes: stored blue, green, red and shown reversed.
    dark = pixels < 128
    bgr = np.zeros(pixels.shape + (3,), dtype=np.uint8)
    bgr[..., 0] = np.where(dark, 255, 0)
    bgr[..., 2] = np.where(dark, 0, 255)
    wide = np.full((pixels.shape[0] + 6, pixels.shape[1] + 10), 0, dtype=np.uint8)
    wide[3:-3, 5:-5] = pixels
    cases = {
        "grey": (pixels, False),
        "grey with one channel": (pixels[:, :, np.newaxis], False),
        "rgb": (rgb, False),
        "rgba": (rgba, False),
        "padded rows": (wide[3:-3, 5:-5], False),  # a view of a wider array, rows in place
        "negative strides": (pixels[::-1, ::-1], False),  # turned 180 degrees
        "rows upside down": (pixels[::-1], True),  # a negative row stride: seen from behind
        "channels reversed": (bgr[:, :, ::-1], False),
        "fortran order": (np.asfortranarray(pixels), False),
        "odd strides": (np.repeat(pixels, 3, axis=1)[:, 1::3], False),
        "transposed": (pixels.T, True),  # the symbol seen from behind
    }
    for name, (array, mirrored) in cases.items():
        symbol = only(tessera.read(array), CODE)
        assert (symbol.text, symbol.mirrored, symbol.light_on_dark) == ("READ ME BACK", mirrored, False), name
    assert tessera.read(pixels.T, mirrored=False) == []


# ---- what a symbol holds ----

@pytest.mark.parametrize("data, settings, text, segments", [
    ("HELLO WORLD", {}, "HELLO WORLD", [("alphanumeric", 11, None, None, b"HELLO WORLD", False)]),
    ("0123456789", {"error": "H", "mask": 3}, "0123456789", [("numeric", 10, None, None, b"0123456789", False)]),
    (b"\x00\xff bytes", {}, "\x00\xff bytes", [("byte", 8, None, None, b"\x00\xff bytes", False)]),
    ("Grüße €", {"eci": True}, "Grüße €",
     [("eci", 0, 26, None, b"", False), ("byte", 11, 26, None, "Grüße €".encode(), False)]),
    ("x" * 100, {"version": "9-Q"}, "x" * 100, [("byte", 100, None, None, b"x" * 100, False)]),
    ("AB12", {"fnc1_second": "a"}, None, None),
])
def test_every_field_against_the_code_that_made_it(data, settings, text, segments):
    code = tessera.QRCode(data, **settings)
    symbol = only(tessera.read(picture(code)), code)
    if text is not None:
        assert symbol.text == text
    expected_bytes = data if isinstance(data, bytes) else data.encode("utf-8" if settings.get("eci") else "latin-1")
    assert symbol.data == expected_bytes
    if segments is not None:
        assert [tuple(segment) for segment in symbol.segments] == segments
    else:
        assert symbol.segments[0].mode == "fnc1_second" and symbol.segments[0].application_indicator == "a"
    assert (symbol.mirrored, symbol.light_on_dark, symbol.corrected, symbol.structured_append) == (False, False, 0, None)
    q, n = code.quiet_zone * SCALE, (code.quiet_zone + code.rows - 2 * code.quiet_zone) * SCALE
    for (x, y), (ex, ey) in zip(symbol.corners, [(q, q), (n, q), (n, n), (q, n)]):
        assert abs(x - ex) <= 1 and abs(y - ey) <= 1, symbol.corners


# A symbol tessera does not write (tests/decoder/fixtures holds its modules):
# "ü" under ECI 26 (UTF-8), then the byte E9 under ECI 1000, which names no
# character set tessera knows, shown as ISO-8859-1; only that segment says so.
FALLBACK_GRID = pathlib.Path(__file__).resolve().parent.parent / "decoder" / "fixtures" / "latin1-fallback.txt"


def test_a_segment_says_its_bytes_fell_back_to_latin1():
    rows = [line for line in FALLBACK_GRID.read_text().splitlines() if not line.startswith("#")]
    dark = np.array([[c == "X" for c in row] for row in rows])
    pixels = np.where(np.pad(dark, 4), 0, 255).astype(np.uint8).repeat(SCALE, axis=0).repeat(SCALE, axis=1)
    [symbol] = tessera.read(pixels)
    assert symbol.text == "üé"
    assert [tuple(segment) for segment in symbol.segments] == [
        ("eci", 0, 26, None, b"", False), ("byte", 2, 26, None, "ü".encode(), False),
        ("eci", 0, 1000, None, b"", False), ("byte", 1, 1000, None, b"\xe9", True)]
    assert symbol.segments[-1].latin1_fallback is True


def test_structured_append_symbols_read_back_in_order():
    text = "A TEXT OVER THREE SYMBOLS, READ BACK"
    codes = tessera.structured_append(text, 3)
    parity = 0
    for byte in text.encode():
        parity ^= byte
    found = [only(tessera.read(picture(code)), code) for code in codes]
    assert [symbol.structured_append for symbol in found] == [(i, 3, parity) for i in range(3)]
    assert "".join(symbol.text for symbol in found) == text
    assert all(symbol.segments[0].mode == "structured_append" for symbol in found)


def test_bmp_inverted_and_several_symbols_with_max_symbols():
    assert only(tessera.read(picture(CODE, "bmp")), CODE).text == "READ ME BACK"
    inverted = 255 - grey(CODE)
    assert only(tessera.read(inverted), CODE).light_on_dark
    assert tessera.read(inverted, light_on_dark=False) == []

    other = tessera.QRCode("THE SECOND ONE")
    left, right = grey(CODE), grey(other)
    height = max(left.shape[0], right.shape[0])
    both = np.full((height, left.shape[1] + right.shape[1]), 255, dtype=np.uint8)
    both[:left.shape[0], :left.shape[1]] = left
    both[:right.shape[0], left.shape[1]:] = right
    assert [symbol.text for symbol in tessera.read(both)] == ["READ ME BACK", "THE SECOND ONE"]
    assert [symbol.text for symbol in tessera.read(both, max_symbols=1)] == ["READ ME BACK"]


def test_a_picture_without_a_symbol_gives_an_empty_list():
    assert tessera.read(np.full((50, 70), 255, dtype=np.uint8)) == []


# ---- errors ----

@pytest.mark.parametrize("source, error, words", [
    (b"", tessera.DecodeError, "No picture was read"),
    (b"not a picture", tessera.DecodeError, "Invalid image format."),
    ("/nonexistent/symbol.png", tessera.DecodeError, "Cannot open file"),
    (12, TypeError, "not int"),
    ([[0, 255]], TypeError, "not list"),
    (io.StringIO("text"), TypeError, "binary file object"),
    (np.zeros((10, 10), dtype=np.uint16), TypeError, "uint8"),
    (np.zeros((10, 10, 2), dtype=np.uint8), TypeError, "shape (10, 10, 2)"),
    (np.zeros((2, 10, 10, 3), dtype=np.uint8), TypeError, "shape (2, 10, 10, 3)"),
    (np.zeros((0, 10), dtype=np.uint8), ValueError, "no pixels"),
])
def test_sources_that_are_no_picture(source, error, words):
    with pytest.raises(error) as raised:
        tessera.read(source)
    assert words in str(raised.value)
    if error is tessera.DecodeError:
        assert isinstance(raised.value, (tessera.Error, OSError)) and raised.value.hresult == 0x8000FFFF


@pytest.mark.parametrize("options, error", [
    ({"light_on_dark": 1}, TypeError),
    ({"mirrored": None}, TypeError),
    ({"max_symbols": -1}, tessera.SettingError),
    ({"max_symbols": 1.5}, TypeError),
])
def test_options_of_the_wrong_kind(options, error):
    with pytest.raises(error):
        tessera.read(picture(CODE), **options)


# ---- threads ----

def test_threads_reading_at_once_each_get_their_own_symbols():
    codes = [tessera.QRCode(f"THREAD {i}") for i in range(8)]
    pictures = [picture(code) for code in codes]
    start = threading.Barrier(len(codes))
    results, failures = [None] * len(codes), []

    def body(i):
        try:
            start.wait()
            results[i] = [tessera.read(pictures[i])[0].text for _ in range(3)]
        except BaseException as failure:
            failures.append(failure)

    workers = [threading.Thread(target=body, args=(i,)) for i in range(len(codes))]
    for worker in workers:
        worker.start()
    for worker in workers:
        worker.join()
    assert not failures, failures
    assert results == [[f"THREAD {i}"] * 3 for i in range(len(codes))]


@pytest.mark.parametrize("kind", ["pixels", "bytes", "file"])
def test_the_gil_is_released_while_reading(tmp_path, kind):
    code = tessera.QRCode("x" * 500)
    png = code.png(size=1500)
    path = tmp_path / "big.png"
    path.write_bytes(png)
    sources = {"pixels": grey(code), "bytes": png, "file": str(path)}
    assert ran_inside(lambda: tessera.read(sources[kind])) is True
