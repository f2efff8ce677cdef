"""PNG and BMP pictures: read back by Pillow pixel for pixel, byte for byte
the tool's, and saved to paths and file objects."""

import io
import os

import pytest
import tessera
from conftest import pixels

TEXT = "HELLO WORLD"


def expected_pixels(code, size, dark, light):
    # Nearest-neighbour: pixel x shows module floor(x * modules / size).
    n = code.columns
    matrix = code.matrix
    return [[dark if matrix[y * n // size][x * n // size] else light for x in range(size)] for y in range(size)]


@pytest.mark.parametrize("text, size, color, background, dark, light", [
    (TEXT, 29, 0x000000, 0xFFFFFF, (0, 0, 0), (255, 255, 255)),
    (TEXT, 58, 0xFF0000, 0xFFFFFF, (255, 0, 0), (255, 255, 255)),
    (TEXT, 200, 0x123456, 0xFEDCBA, (0x12, 0x34, 0x56), (0xFE, 0xDC, 0xBA)),
    ("https://example.com/shop/item?id=12345678901", 333, 0x0000FF, 0x00FF00, (0, 0, 255), (0, 255, 0)),
])
def test_png_and_bmp_show_the_grid_in_the_colours_given(text, size, color, background, dark, light):
    code = tessera.QRCode(text)
    expected = expected_pixels(code, size, dark, light)
    assert pixels(code.png(size=size, color=color, background=background)) == expected
    assert pixels(code.bmp(size, color, background)) == expected


def test_a_picture_smaller_than_the_grid_is_still_made():
    code = tessera.QRCode(TEXT)
    picture = pixels(code.png(size=10))
    assert len(picture) == 10 and all(len(row) == 10 for row in picture)
    assert pixels(code.bmp(size=10)) == picture


@pytest.mark.parametrize("text, options, arguments", [
    (TEXT, [], {}),
    ("Grüße \U0001F600", ["-s", "123", "-q", "1", "-e", "utf-8-bom"], dict(size=123, quiet_zone=1, encoding="utf-8-bom")),
    ("0123456789", ["-s", "77", "-e", "numeric", "--color", "FF8000", "--background", "0000A0"],
     dict(size=77, encoding=1, color=0xFF8000, background=0x0000A0)),
])
@pytest.mark.parametrize("kind", ["bmp", "png", "svg", "eps"])
def test_pictures_are_the_tools_bytes(tool, text, options, arguments, kind):
    settings = {key: arguments[key] for key in ("encoding", "quiet_zone") if key in arguments}
    picture = {key: arguments[key] for key in ("size", "color", "background") if key in arguments}
    code = tessera.QRCode(text, **settings)
    made = getattr(code, kind)(**picture)
    if kind in ("svg", "eps"):  # text pictures come back as str
        assert isinstance(made, str)
        made = made.encode("ascii")
    assert made == tool(text, kind, *options)


def test_defaults_are_a_200_pixel_black_on_white_picture():
    code = tessera.QRCode(TEXT)
    bmp = code.bmp()
    assert len(bmp) == 120054 and bmp[:2] == b"BM"
    assert code.png()[:8] == b"\x89PNG\r\n\x1a\n"
    assert {p for row in pixels(code.png()) for p in row} == {(0, 0, 0), (255, 255, 255)}


@pytest.mark.parametrize("name, kind, expected", [
    ("code.png", None, "png"),
    ("code.BMP", None, "bmp"),
    ("code", None, "png"),
    ("code.jpg", None, "png"),
    ("code.png", "bmp", "bmp"),
    ("code.bmp", "PNG", "png"),
    ("code.SVG", None, "svg"),
    ("code.eps", None, "eps"),
    ("code.png", "svg", "svg"),
])
def test_save_to_a_path_chooses_the_kind_by_kind_then_extension(tmp_path, name, kind, expected):
    code = tessera.QRCode(TEXT)
    target = tmp_path / "new" / "folder" / name
    code.save(target, kind=kind, size=64)
    made = getattr(code, expected)(64)
    assert target.read_bytes() == (made.encode("ascii") if isinstance(made, str) else made)


def test_save_takes_str_and_bytes_paths_and_replaces_a_file(tmp_path):
    code = tessera.QRCode(TEXT)
    target = tmp_path / "ü.bmp"
    target.write_bytes(b"old picture")
    code.save(str(target), color=0x0000FF)
    assert target.read_bytes() == code.bmp(color=0x0000FF)
    code.save(os.fsencode(target), size=30)
    assert target.read_bytes() == code.bmp(30)


def test_save_to_file_objects(tmp_path):
    code = tessera.QRCode(TEXT)
    memory = io.BytesIO(b"head:")
    memory.seek(0, io.SEEK_END)
    code.save(memory, size=50)
    assert memory.getvalue() == b"head:" + code.png(50)

    with open(tmp_path / "named.bmp", "wb") as file:  # kind from the file's name
        code.save(file)
    assert (tmp_path / "named.bmp").read_bytes() == code.bmp()

    with open(tmp_path / "raw", "wb", buffering=0) as raw:
        code.save(raw, kind="bmp")
    assert (tmp_path / "raw").read_bytes() == code.bmp()


class Trickle:
    """A raw stream that takes at most 1000 bytes per write."""

    def __init__(self):
        self.data = bytearray()

    def write(self, chunk):
        taken = bytes(chunk[:1000])
        self.data += taken
        return len(taken)


def test_a_file_object_that_takes_part_of_each_write_gets_the_whole_picture():
    code = tessera.QRCode(TEXT)
    sink = Trickle()
    code.save(sink, kind="bmp")
    assert bytes(sink.data) == code.bmp()
