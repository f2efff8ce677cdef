"""The symbol options (error, version, mask, boost_error, optimize, eci) and
bytes as data: each grid the one segno makes for the same settings, or
python-qrcode for byte data (both black boxes), or the C API's; and what the
attributes say of the symbol.

segno adds an extra 0x00 codeword when the data and its terminator end on a
byte boundary, which one byte segment always does unless it fills the
symbol: byte data is compared with segno only where it fills the symbol, and
with python-qrcode elsewhere; the numeric and alphanumeric lengths below are
ones where the terminator ends inside a byte.
"""

import pytest
import tessera
from conftest import python_qrcode_rows, segno_rows, symbol_rows

DIGITS = "0123456789" * 800
ALPHANUMERIC = "HELLO WORLD $%*+-./:" * 300

# (mode, level, length): each level's capacity in versions 1 and 40, one
# character more than version 1 holds, and a version in between.
LEVEL_CASES = [
    ("numeric", "L", 41), ("numeric", "L", 42), ("numeric", "L", 1426), ("numeric", "L", 7089),
    ("numeric", "M", 34), ("numeric", "M", 35), ("numeric", "M", 1126), ("numeric", "M", 5596),
    ("numeric", "Q", 27), ("numeric", "Q", 29), ("numeric", "Q", 804), ("numeric", "Q", 3993),
    ("numeric", "H", 17), ("numeric", "H", 18), ("numeric", "H", 614), ("numeric", "H", 3057),
    ("alphanumeric", "L", 25), ("alphanumeric", "L", 27), ("alphanumeric", "L", 864), ("alphanumeric", "L", 4296),
    ("alphanumeric", "M", 20), ("alphanumeric", "M", 21), ("alphanumeric", "M", 682), ("alphanumeric", "M", 3391),
    ("alphanumeric", "Q", 16), ("alphanumeric", "Q", 17), ("alphanumeric", "Q", 487), ("alphanumeric", "Q", 2420),
    ("alphanumeric", "H", 10), ("alphanumeric", "H", 11), ("alphanumeric", "H", 372), ("alphanumeric", "H", 1852),
]


def text_of(mode, length):
    return (DIGITS if mode == "numeric" else ALPHANUMERIC)[:length]


@pytest.mark.parametrize("mode, level, length", LEVEL_CASES)
def test_each_level_gives_segnos_symbol_up_to_its_capacity(mode, level, length):
    text = text_of(mode, length)
    code = tessera.QRCode(text, error=level.lower(), quiet_zone=0)
    made, rows = segno_rows(text, error=level, mask=code.mask)
    assert (code.designator, code.mode) == (made.designator, made.mode)
    assert symbol_rows(code) == rows


@pytest.mark.parametrize("level, capacity", [("L", 7089), ("M", 5596), ("Q", 3993), ("H", 3057)])
def test_one_digit_beyond_a_levels_capacity_fits_no_symbol(level, capacity):
    with pytest.raises(tessera.EncodeError) as raised:
        tessera.QRCode(DIGITS[:capacity] + "1", error=level)
    assert raised.value.hresult == 0x8000FFFF and str(raised.value)


@pytest.mark.parametrize("mask", range(8))
def test_a_fixed_mask_is_the_mask_of_the_symbol(mask):
    code = tessera.QRCode("HELLO WORLD", quiet_zone=0, error="Q", mask=mask)
    made, rows = segno_rows("HELLO WORLD", error="Q", mask=mask)
    assert code.mask == mask and symbol_rows(code) == rows


def test_the_automatic_mask_is_one_of_the_fixed_ones():
    automatic = tessera.QRCode("https://example.com/?q=1", error="M")
    assert automatic == tessera.QRCode("https://example.com/?q=1", error="M", mask=automatic.mask)


@pytest.mark.parametrize("text, version, designator", [
    ("HELLO WORLD", 7, "7-L"),           # a minimum above what the text needs
    ("HELLO WORLD", 1, "1-L"),
    (DIGITS[:1426], 3, "17-L"),          # a text that needs more than the minimum gets more
    ("0" * 41, 40, "40-L"),
])
def test_an_int_version_is_the_smallest_version_used(text, version, designator):
    code = tessera.QRCode(text, version=version, quiet_zone=0)
    assert code.designator == designator
    made, rows = segno_rows(text, version=code.version, error="L", mask=code.mask)
    assert symbol_rows(code) == rows


@pytest.mark.parametrize("designator, error, expected", [
    ("5", None, "5-L"),
    ("5-M", None, "5-M"),
    (" 8-h ", None, "8-H"),
    ("3", "Q", "3-Q"),
    ("3-Q", "q", "3-Q"),
])
def test_a_designator_is_that_version_exactly(designator, error, expected):
    code = tessera.QRCode("HELLO WORLD", version=designator, error=error, quiet_zone=0)
    assert code.designator == expected
    version, level = expected.split("-")
    made, rows = segno_rows("HELLO WORLD", version=int(version), error=level, mask=code.mask)
    assert symbol_rows(code) == rows
    assert tessera.QRCode("HELLO WORLD", version=code.designator, mask=code.mask) == \
        tessera.QRCode("HELLO WORLD", version=code.designator, mask=code.mask)


def test_a_text_too_long_for_the_designated_version_raises_encode_error():
    with pytest.raises(tessera.EncodeError, match="version 2 at level H") as raised:
        tessera.QRCode(DIGITS[:100], version="2-H")
    assert raised.value.hresult == 0x8000FFFF
    assert tessera.QRCode(DIGITS[:100], version=2, error="H").version > 2  # a minimum is not a promise


@pytest.mark.parametrize("text, error, version", [
    ("HELLO WORLD", "L", None),   # version 1: L to Q hold 11 characters, H does not
    ("0" * 17, "L", None),        # version 1 holds 17 digits even at H
    (DIGITS[:700], "M", None),
    ("HELLO WORLD", "L", "5"),    # a fixed version keeps its size, the level rises
    ("HELLO WORLD", "Q", None),
])
def test_boost_error_takes_the_highest_level_that_fits_as_segno_does(text, error, version):
    code = tessera.QRCode(text, error=error, version=version, boost_error=True, quiet_zone=0)
    plain = tessera.QRCode(text, error=error, version=version)
    fixed = {} if version is None else {"version": int(version)}
    made, rows = segno_rows(text, error=error, mask=code.mask, boost_error=True, **fixed)
    assert code.designator == made.designator and symbol_rows(code) == rows
    assert code.version == plain.version and "LMQH".index(code.error) >= "LMQH".index(error)


@pytest.mark.parametrize("data", [
    bytes(range(256)),
    b"\x00\xff\x80 plain ascii \r\n",
    b"0123456789",   # digits in bytes stay bytes
    b"HELLO WORLD",
])
@pytest.mark.parametrize("level", "LMQH")
def test_bytes_are_one_byte_segment_as_python_qrcode_makes_it(data, level):
    code = tessera.QRCode(data, error=level, mask=5, quiet_zone=0)
    assert (code.mode, code.encoding, code.data) == ("byte", "iso-8859-1", data)
    assert symbol_rows(code) == python_qrcode_rows(data, level, 5)


@pytest.mark.parametrize("level, capacity", [("L", 17), ("M", 14), ("Q", 11), ("H", 7)])
def test_bytes_that_fill_version_1_are_segnos_symbol(level, capacity):
    data = bytes(range(0xE0, 0xE0 + capacity))
    code = tessera.QRCode(data, error=level, quiet_zone=0)
    made, rows = segno_rows(data, error=level, mask=code.mask)
    assert (code.designator, made.designator) == (f"1-{level}", f"1-{level}")
    assert symbol_rows(code) == rows


def test_bytes_are_the_latin_1_text_of_the_same_characters():
    data = bytes(range(32, 256))
    assert tessera.QRCode(data) == tessera.QRCode(data.decode("latin-1"), encoding="iso-8859-1")
    assert tessera.QRCode(bytearray(data)) == tessera.QRCode(memoryview(data)) == tessera.QRCode(data)
    assert tessera.QRCode(bytearray(b"x")).data == b"x"


@pytest.mark.parametrize("text, encoding", [
    ("Grüße aus Köln 日本", "utf-8"),
    ("ÄÖÜ", "utf-8"),
    ("x" * 300, "utf-8-bom"),
])
def test_eci_is_segnos_utf8_header(text, encoding):
    code = tessera.QRCode(text, encoding=encoding, eci=True, error="H", quiet_zone=0)
    made, rows = segno_rows(text, encoding="utf-8", eci=True, error="H", mask=code.mask)
    assert (code.designator, code.mode) == (made.designator, "byte")
    assert symbol_rows(code) == rows


def test_japanese_text_in_kanji_mode_is_segnos():
    text = "日本語のテキス"  # seven characters: the terminator ends inside a byte
    code = tessera.QRCode(text, eci=True, optimize=True, quiet_zone=0)  # no byte data: no ECI header either
    made, rows = segno_rows(text, mask=code.mask)
    assert (code.designator, code.mode) == (made.designator, made.mode) == ("1-L", "kanji")
    assert symbol_rows(code) == rows


# Texts where segments pay: digit runs in URLs, a vCard, a Wi-Fi text, Japanese.
MIXED = [
    "a" + "9" * 2000,
    "ABC" + "1" * 300 + "abc",
    "https://example.com/track?id=12345678901234567890&ref=0987654321",
    "BEGIN:VCARD\nVERSION:3.0\nN:Doe;John\nTEL:+4930123456789\nEND:VCARD",
    "WIFI:T:WPA;S:HOME-1234;P:0123456789012345;;",
    "東京都千代田区1-2-3 TEL 03-1234-5678",
]


@pytest.mark.parametrize("text", MIXED, ids=lambda text: text[:16])
@pytest.mark.parametrize("level", [0, 3])
def test_optimize_is_the_c_apis_optimal_segments_never_a_larger_version(capi, text, level):
    code = tessera.QRCode(text, optimize=True, error="LMQH"[level])
    rows, columns, cells = capi.grid(text, 0, 4, error_correction=level, segments=1)
    assert (code.rows, code.columns, bytes(code)) == (rows, columns, cells)
    try:
        single = tessera.QRCode(text, error="LMQH"[level]).version
    except tessera.EncodeError:  # too long for one segment: only the optimal sequence fits
        single = 41
    assert code.version <= single


@pytest.mark.parametrize("text, settings, mode", [
    ("0123456789", {}, "numeric"),
    ("HELLO WORLD", {}, "alphanumeric"),
    ("hello", {}, "byte"),
    ("日本語", {}, "byte"),                                      # UTF-8 behind the byte-order mark
    ("日本語", {"optimize": True}, "byte"),                      # Kanji only where an ECI header says UTF-8
    ("日本語", {"optimize": True, "eci": True}, "kanji"),
    ("日本語 abc", {"optimize": True, "eci": True}, None),        # Kanji and bytes
    ("ABC" + "1" * 300 + "abc", {"optimize": True}, None),      # three segments, three modes
    ("ABC" + "1" * 300 + "abc", {}, "byte"),
    (DIGITS[:30], {"optimize": True}, "numeric"),                # optimal and single agree
    ("Grüße", {"eci": True, "encoding": "utf-8"}, "byte"),       # the ECI header is no mode
])
def test_mode_names_the_one_mode_or_none_for_several(text, settings, mode):
    assert tessera.QRCode(text, **settings).mode == mode


def test_optimize_shrinks_mixed_texts_by_versions():
    assert tessera.QRCode("a" + "9" * 2000).version == 33
    assert tessera.QRCode("a" + "9" * 2000, optimize=True).version < 33
    assert tessera.QRCode("ABC" + "1" * 300 + "abc", optimize=True).version < \
        tessera.QRCode("ABC" + "1" * 300 + "abc").version


def test_attributes_of_a_symbol_and_of_none():
    code = tessera.QRCode("HELLO WORLD", error="q", mask=6)
    assert (code.designator, code.version, code.error, code.mask, code.mode) == ("1-Q", 1, "Q", 6, "alphanumeric")
    empty = tessera.QRCode("", encoding="utf-8")
    assert (empty.designator, empty.version, empty.error, empty.mask, empty.mode) == (None,) * 5


def test_every_option_at_its_default_is_the_default_symbol(capi):
    text = "https://example.com/shop/item?id=12345678901"
    plain = tessera.QRCode(text)
    spelt = tessera.QRCode(text, error="L", version=None, mask=None, optimize=False, boost_error=False, eci=False)
    assert bytes(spelt) == bytes(plain) == capi.grid(text, 0, 4)[2]
    assert tessera.QRCode(text, version=1) == plain
