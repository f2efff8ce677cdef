"""tessera.read on the symbols of two other QR code makers, segno and
libqrencode's qrencode tool (black boxes): each picture file, as its maker
writes it, reads back to exactly the text that went in, whatever the
version, level, mask and modes."""

import io
import shutil
import subprocess

import pytest
import segno

import tessera

JAPANESE = "日本語のテキスト"
LATIN = "Grüße aus Köln"
URL = "https://example.com/tessera?item=12345"


def texts(picture):
    return [found.text for found in tessera.read(picture)]


def segno_png(data, **options):
    made = segno.make(data, micro=False, boost_error=False, **options)
    buffer = io.BytesIO()
    made.save(buffer, kind="png", scale=4, border=4)
    return made, buffer.getvalue()


@pytest.mark.parametrize("data, options", [
    ("0123456789" * 3, {"mode": "numeric"}),
    ("HELLO WORLD $%*+-./:", {"mode": "alphanumeric"}),
    (URL, {"mode": "byte"}),
    (LATIN, {}),  # ISO-8859-1 bytes with no ECI
    (JAPANESE + " €", {}),  # UTF-8 bytes with no ECI
    (JAPANESE + " €", {"eci": True}),  # UTF-8 behind ECI 26
    (JAPANESE, {"mode": "kanji"}),
    ("A" * 40 + "1234567890" * 4 + "abc", {}),  # segno's choice of segments
    ("x" * 2900, {"version": 40}),
    ("y" * 500, {"version": 27}),
    (URL, {"version": 13}),
])
@pytest.mark.parametrize("error", "LMQH")
def test_segno_symbols_read_back_at_every_level(data, options, error):
    try:
        made, picture = segno_png(data, error=error, **options)
    except segno.DataOverflowError:
        assert len(data) > 1000  # only the long texts outgrow a level
        return
    assert made.designator.endswith(error)
    assert texts(picture) == [data]


@pytest.mark.parametrize("mask", range(8))
def test_segno_symbols_read_back_with_every_mask(mask):
    made, picture = segno_png(URL, error="Q", version=6, mask=mask)
    assert made.mask == mask
    assert texts(picture) == [URL]


def test_a_finder_like_pattern_between_two_finders_hides_no_symbol():
    # At 14-Q with mask 4 the data shows 1:1:3:1:1 on the top finders' row.
    made, picture = segno_png(URL, error="Q", version=14, mask=4)
    assert made.designator == "14-Q"
    assert texts(picture) == [URL]


def qrencode_png(data, *options):
    tool = shutil.which("qrencode")
    if tool is None:
        pytest.fail("qrencode is not installed (qrencode)", pytrace=False)
    run = subprocess.run([tool, "-t", "PNG", "-o", "-", "-s", "3", "-m", "4", *options],
                         input=data, capture_output=True, check=True)
    return run.stdout


@pytest.mark.parametrize("text, options", [
    ("0123456789" * 5, ["-v", "2"]),
    ("HELLO WORLD 0123", []),
    ("Mixed segments: ABCDEFGHIJ 0123456789012345 xyz", []),  # qrencode's own choice of modes
    (URL, ["-8"]),
    (LATIN, ["-8"]),
    (JAPANESE + " €", ["-8"]),
    ("z" * 1000, ["-v", "30"]),
    ("w" * 2000, ["-8", "-v", "40"]),
])
@pytest.mark.parametrize("level", "LMQH")
def test_qrencode_symbols_read_back_at_every_level(text, options, level):
    data = text.encode("latin-1") if text == LATIN else text.encode("utf-8")
    try:
        picture = qrencode_png(data, "-l", level, *options)
    except subprocess.CalledProcessError:
        assert len(data) > 900  # only the long texts outgrow a level
        return
    assert texts(picture) == [text]


def test_qrencode_kanji_mode_reads_back_as_the_text():
    picture = qrencode_png(JAPANESE.encode("shift_jis"), "-k", "-l", "M")
    assert texts(picture) == [JAPANESE]
