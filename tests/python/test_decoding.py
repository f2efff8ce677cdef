"""Pictures read back by zbar, a QR decoder of its own (black box): every
level, option and data form gives back exactly the bytes that went in."""

import base64
import shutil
import subprocess
import urllib.parse

import pytest
import tessera
from conftest import zbar

LATIN = "Grüße aus Köln, 25 °C"
JAPANESE = "日本語のテキスト"
BOM = b"\xef\xbb\xbf"


@pytest.mark.parametrize("data, settings, expected", [
    ("HELLO WORLD", {}, b"HELLO WORLD"),
    ("https://example.com/?id=12345678901234567890", {"optimize": True},
     b"https://example.com/?id=12345678901234567890"),
    ("ABC" + "1" * 300 + "abc", {"optimize": True}, b"ABC" + b"1" * 300 + b"abc"),
    (LATIN, {}, LATIN.encode("latin-1")),
    (LATIN, {"encoding": "utf-8"}, LATIN.encode("utf-8")),
    (LATIN + " €", {}, BOM + (LATIN + " €").encode("utf-8")),
    (LATIN + " €", {"eci": True}, (LATIN + " €").encode("utf-8")),
    (LATIN + " €", {"eci": True, "optimize": True}, (LATIN + " €").encode("utf-8")),
    (bytes(range(256)), {}, bytes(range(256))),
    (b"\x00\r\n\xff 0123456789", {"optimize": True}, b"\x00\r\n\xff 0123456789"),
    (b"0" * 50, {"version": "10"}, b"0" * 50),
    ("x" * 1200, {"boost_error": True}, b"x" * 1200),
    (JAPANESE, {"eci": True, "optimize": True}, JAPANESE.encode("shift_jis")),  # Kanji mode is Shift JIS
    (JAPANESE, {"optimize": True}, BOM + JAPANESE.encode("utf-8")),  # no Kanji behind a byte-order mark
])
@pytest.mark.parametrize("level", "LMQH")
def test_zbar_reads_back_the_bytes_at_every_level(tmp_path, data, settings, expected, level):
    try:
        code = tessera.QRCode(data, error=level, **settings)
    except tessera.EncodeError:
        assert len(expected) > 1000 and level != "L"  # only the long texts outgrow a level
        return
    assert zbar(code.png(scale=3), tmp_path) == expected


TOKYO = "東京都千代田区1-2-3 TEL 03-1234-5678"  # Kanji, digits and alphanumeric characters
MIXED = LATIN + " 日本"


@pytest.mark.parametrize("text, settings", [
    (JAPANESE, {}), (JAPANESE, {"optimize": True}), (JAPANESE, {"eci": True}),
    (JAPANESE, {"eci": True, "optimize": True}), (JAPANESE, {"encoding": "utf-8", "optimize": True}),
    (TOKYO, {}), (TOKYO, {"optimize": True}), (TOKYO, {"eci": True, "optimize": True}),
    (TOKYO, {"encoding": "utf-8-bom", "eci": True, "optimize": True}),
    (MIXED, {}), (MIXED, {"optimize": True}), (MIXED, {"eci": True}),
])
def test_zbar_reads_the_text_that_went_in_whatever_the_segments(tmp_path, text, settings):
    assert zbar(tessera.QRCode(text, **settings).png(scale=3), tmp_path, binary=False) == text


@pytest.mark.xfail(strict=True, reason="Kanji segments beside byte segments behind the ECI header: zbar finds "
                                       "no symbol at all (Kanji beside numeric or alphanumeric segments reads)")
@pytest.mark.parametrize("text", [MIXED, "abc" + JAPANESE, JAPANESE + "ü"])
def test_zbar_reads_kanji_beside_utf8_bytes_behind_the_eci_header(tmp_path, text):
    code = tessera.QRCode(text, eci=True, optimize=True)
    assert code.mode is None  # Kanji and bytes
    assert zbar(code.png(scale=3), tmp_path, binary=False) == text


@pytest.mark.parametrize("mask", range(8))
def test_every_mask_reads(tmp_path, mask):
    assert zbar(tessera.QRCode("HELLO WORLD", error="H", mask=mask).png(scale=2), tmp_path) == b"HELLO WORLD"


@pytest.mark.parametrize("settings", [
    dict(scale=2, border=4),
    dict(scale=5, border=1, dark="navy", light="#ffff00"),
    dict(size=333, dark=(60, 0, 0), light="white"),
    dict(scale=3, light=None),
    dict(scale=3, dpi=300),
])
def test_pictures_in_every_setting_read(tmp_path, settings):
    code = tessera.QRCode("https://example.com/shop", error="M")
    assert zbar(code.png(**settings), tmp_path) == b"https://example.com/shop"


def svg_to_png(svg, folder):
    renderer = shutil.which("rsvg-convert")
    if renderer is None:
        pytest.fail("rsvg-convert is not installed (librsvg2-bin)", pytrace=False)
    path = folder / "picture.svg"
    path.write_text(svg, encoding="utf-8")
    return subprocess.run([renderer, "-b", "white", str(path)], capture_output=True, check=True).stdout


def test_data_uris_decode_to_readable_pictures(tmp_path):
    code = tessera.QRCode("data: URI", error="Q")
    png = code.png_data_uri(scale=3)
    assert zbar(base64.b64decode(png.partition(",")[2]), tmp_path) == b"data: URI"
    svg = urllib.parse.unquote(code.svg_data_uri(scale=3, light=None).partition(",")[2])
    assert zbar(svg_to_png(svg, tmp_path), tmp_path) == b"data: URI"
