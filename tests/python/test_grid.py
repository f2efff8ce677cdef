"""The module grid: the same as the C API's for the same UTF-16 units, and
the three views of it (matrix, buffer, bytes) agreeing."""

import pytest
import tessera

# Part of the texts come in through each of the three ways a str stores its
# characters (1, 2 or 4 bytes each); lone surrogates go through unchanged.
GRID_CASES = [
    ("HELLO WORLD", "auto", 4),
    ("HELLO WORLD", "alphanumeric", 0),
    ("0123456789", "numeric", 4),
    ("01234 not digits", "numeric", 4),
    ("Grüße aus Köln", "iso-8859-1", 4),
    ("Grüße aus Köln", "utf-8", 2),
    ("日本語のテキスト", "utf-8-bom", 4),
    ("日本語のテキスト", "auto", 4),
    ("party \U0001F389 time \U0001F600", "utf-8", 4),
    ("lone \ud800 high", "utf-8", 4),
    ("\udfff", "auto", 4),
    ("\U0001F600 then lone \udc00", "iso-8859-1", 1),
    ("", "auto", 4),
    ("", "utf-8", 4),
    ("https://example.com/shop/item?id=12345678901", "utf-8", 100),
    ("x" * 2953, "utf-8", 4),
    ("7" * 7089, "numeric", 4),
]
ENCODING_VALUES = {"auto": 0, "numeric": 1, "alphanumeric": 2, "iso-8859-1": 3, "utf-8": 4, "utf-8-bom": 5}

# The finished HELLO WORLD symbol (version 1, level L), without its quiet zone.
HELLO_WORLD = """
XXXXXXX...X.X.XXXXXXX
X.....X.X.X.X.X.....X
X.XXX.X.X.XX..X.XXX.X
X.XXX.X.....X.X.XXX.X
X.XXX.X.XXXXX.X.XXX.X
X.....X.XXX...X.....X
XXXXXXX.X.X.X.XXXXXXX
........X............
XX.X..XX..XXX.XXX.XX.
XXX.XX..X.XX....X...X
X.X...X..X.X.XX..X.X.
X.XXXX.XXX..XXXX..XXX
...XXXXX.XXX..XXX.X.X
........X....XX.X.XXX
XXXXXXX.X..XX.XX..X.X
X.....X...X...XX.X...
X.XXX.X..XX.XXXX.XX.X
X.XXX.X.X.X..XXX.X.XX
X.XXX.X...XX.XXX.X..X
X.....X.X.XXX...XX..X
XXXXXXX.X.X..X.X.X...
""".split()


@pytest.mark.parametrize("text, encoding, quiet_zone", GRID_CASES,
                         ids=lambda v: repr(v)[:24] if isinstance(v, str) else str(v))
def test_grid_equals_the_c_api_for_the_same_units(capi, text, encoding, quiet_zone):
    code = tessera.QRCode(text, encoding=encoding, quiet_zone=quiet_zone)
    rows, columns, cells = capi.grid(text, ENCODING_VALUES[encoding], quiet_zone)
    assert (code.rows, code.columns, bytes(code)) == (rows, columns, cells)
    by_number = tessera.QRCode(text, ENCODING_VALUES[encoding], quiet_zone)
    assert bytes(by_number) == cells


def test_hello_world_is_the_reference_symbol_framed_by_its_quiet_zone():
    code = tessera.QRCode("HELLO WORLD")
    assert (code.rows, code.columns, code.version) == (29, 29, 1)
    light = (False,) * 29
    expected = [light] * 4 + [(False,) * 4 + tuple(c == "X" for c in row) + (False,) * 4 for row in HELLO_WORLD]
    expected += [light] * 4
    assert code.matrix == tuple(expected)


def test_str_holds_utf16_units_so_a_surrogate_pair_spelt_out_is_the_character():
    assert bytes(tessera.QRCode("\ud83d\ude00", "utf-8")) == bytes(tessera.QRCode("\U0001F600", "utf-8"))
    assert bytes(tessera.QRCode("\ud83d", "utf-8")) != bytes(tessera.QRCode("\U0001F600", "utf-8"))


@pytest.mark.parametrize("text, quiet_zone, side, version", [
    ("HELLO WORLD", 0, 21, 1),
    ("HELLO WORLD", 100, 221, 1),
    ("x" * 2953, 4, 185, 40),
    ("", 4, 29, 1),
])
def test_size_and_version_follow_the_text_and_the_quiet_zone(text, quiet_zone, side, version):
    code = tessera.QRCode(text, quiet_zone=quiet_zone)
    assert (code.rows, code.columns, code.version) == (side, side, version)
    if quiet_zone == 0:
        assert code.matrix[0][0] is True  # the finder's corner, with no border


def test_nothing_encoded_gives_an_empty_grid():
    code = tessera.QRCode("", encoding="utf-8")
    assert (code.rows, code.columns, code.version, code.matrix, bytes(code)) == (0, 0, None, (), b"")
    assert memoryview(code).shape == (0, 0)


def test_matrix_buffer_and_bytes_are_one_grid():
    code = tessera.QRCode("https://example.com/shop/item?id=12345678901", quiet_zone=2)
    view = memoryview(code)
    assert (view.shape, view.strides, view.format, view.itemsize, view.readonly) == \
        ((code.rows, code.columns), (code.columns, 1), "B", 1, True)
    cells = bytes(code)
    assert set(cells) == {0, 1}
    assert code.matrix == tuple(tuple(bool(cells[r * code.columns + c]) for c in range(code.columns))
                                for r in range(code.rows))
    assert view.tolist() == [list(row) for row in code.matrix]
    with pytest.raises(TypeError):
        view[0, 0] = 1
    assert code.matrix is code.matrix  # made once


def test_settings_read_back():
    code = tessera.QRCode("0042", encoding=1, quiet_zone=7)
    assert (code.data, code.encoding, code.quiet_zone) == ("0042", "numeric", 7)
