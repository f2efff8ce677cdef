"""tessera.structured_append: the symbols equal segno's make_sequence (a
black-box reference) for the same text, count, level and mask; each symbol a
QRCode that saves like any other; zbar joins their pictures into the text; the
refusals say why."""

import io
import os
import subprocess

import pytest
import tessera

segno = pytest.importorskip("segno", reason="segno (python3-segno) makes the reference sequences")


def rows(code):
    """The grid without its quiet zone, as segno's matrix gives it."""
    z = code.quiet_zone
    return [tuple(bool(m) for m in row[z : code.columns - z]) for row in code.matrix[z : code.rows - z]]


def segno_rows(symbol):
    return [tuple(bool(m) for m in row) for row in symbol.matrix]


# No part's stream ends 4 bits short of a byte boundary below the capacity,
# where segno writes an extra 0x00 codeword.
SEQUENCES = [
    ("HELLO WORLD STRUCTURED APPEND 123", 2, "L", None, 3),
    ("ABCDEFGHIJ", 3, "M", None, 5),
    ("0123456789" * 101, 4, "Q", None, 3),
    ("Structured append, byte mode. " * 97, 5, "L", None, 1),
    ("abc" * 300, 0, "L", 5, 4),
]


@pytest.mark.parametrize("text, count, error, version, mask", SEQUENCES)
def test_symbols_equal_segnos_sequence(text, count, error, version, mask):
    ours = tessera.structured_append(text, count, error=error, version=version, mask=mask)
    if count:
        theirs = segno.make_sequence(text, symbol_count=count, error=error, mask=mask, boost_error=False)
    else:
        theirs = segno.make_sequence(text, version=version, error=error, mask=mask, boost_error=False)
    assert len(ours) == len(theirs)
    for position, (mine, reference) in enumerate(zip(ours, theirs)):
        assert mine.structured_append == (position, len(ours))
        assert mine.version == reference.version
        assert rows(mine) == segno_rows(reference), f"symbol {position}"


def test_each_symbol_is_a_qrcode_that_zbar_joins_with_the_others(tmp_path):
    from PIL import Image

    text = "Grüße aus Köln, über vier Symbole verteilt."
    codes = tessera.structured_append(text, 4, encoding="utf-8")
    assert all(isinstance(code, tessera.QRCode) for code in codes)
    assert len({code.version for code in codes}) == 1
    assert tessera.QRCode(text, "utf-8").structured_append is None
    pictures = []
    for index, code in enumerate(codes):
        path = tmp_path / f"part-{index + 1:02}.png"
        code.save(path, size=200)
        assert path.read_bytes() == code.png(size=200)
        pictures.append(Image.open(path).convert("L"))
    together = Image.new("L", (200 * len(pictures), 200), 255)
    for index, picture in enumerate(pictures):
        together.paste(picture, (200 * index, 0))
    joined = tmp_path / "together.png"
    together.save(joined)
    # Binary: zbar's own text guess reads the UTF-8 bytes of a symbol as Shift JIS.
    found = subprocess.run(["zbarimg", "-q", "--raw", "-Sbinary", str(joined)], capture_output=True, check=True)
    assert found.stdout == text.encode("utf-8")


@pytest.mark.parametrize(
    "arguments, message",
    [
        (("abc", 4), "The text is too short to be divided into 4 symbols: it has 3 bytes."),
        (("abc", 1), "count must be 0 (the fewest symbols) or 2 to 16, not 1"),
        (("abc", 17), "count must be 0 (the fewest symbols) or 2 to 16, not 17"),
        (("abc", True), "count must be 0 (the fewest symbols) or 2 to 16, not True"),
        (("x" * 241, 0, "auto", 4, "L", 1), "The text does not fit 16 symbols of version 1 at level L"),
        (("abc", 2, "auto", 4, "X"), "error must be 'L', 'M', 'Q' or 'H', not 'X'"),
        (("abc", 2, "auto", 4, "L", 41), "version must be None or 1 to 40, not 41"),
        (("abc", 2, "auto", 4, "L", None, 8), "mask must be None or 0 to 7, not 8"),
    ],
)
def test_refusals_say_why(arguments, message):
    # The text is the caller's data; the rest are settings.
    expected = tessera.EncodeError if message.startswith("The text") else tessera.SettingError
    with pytest.raises(expected) as raised:
        tessera.structured_append(*arguments)
    assert str(raised.value).startswith(message)
