"""micro=True / "auto": the grid is the tool's --micro / --micro-auto grid, the
quiet zone is 2 unless given, version and micro say what was made, and a text
no Micro QR symbol holds raises EncodeError with the library's message."""

import pytest
import tessera
from conftest import pixels


def tool_grid(tool, text, *options):
    lines = tool(text, "txt", "-t", "text", *options).decode("ascii").splitlines()
    return tuple(tuple(c == "X" for c in line) for line in lines)


@pytest.mark.parametrize(
    "text, micro, quiet_zone, options, version, is_micro, rows",
    [
        ("12345", True, None, ["--micro"], 1, True, 11 + 4),
        ("12345", True, 4, ["--micro", "-q", "4"], 1, True, 11 + 8),
        ("12345", True, 0, ["--micro", "-q", "0"], 1, True, 11),
        ("HELLO WORLD", "auto", None, ["--micro-auto"], 3, True, 15 + 4),
        ("micro qr", True, None, ["--micro"], 3, True, 15 + 4),
        ("9" * 36, "auto", None, ["--micro-auto"], 1, False, 21 + 8),
        ("12345", False, None, [], 1, False, 21 + 8),
    ],
)
def test_grid_equals_the_tools(tool, text, micro, quiet_zone, options, version, is_micro, rows):
    code = tessera.QRCode(text, micro=micro, quiet_zone=quiet_zone)
    assert code.matrix == tool_grid(tool, text, *options)
    assert (code.rows, code.version, code.micro) == (rows, version, is_micro)
    assert code.quiet_zone == (quiet_zone if quiet_zone is not None else 2 if is_micro else 4)
    assert repr(code).startswith(f"<tessera.QRCode version {'M' if is_micro else ''}{version}, {rows}x{rows}")


def test_pictures_show_the_micro_grid():
    code = tessera.QRCode("A1B2", micro=True)
    png = code.png(size=code.rows)
    assert tuple(tuple(p == (0, 0, 0) for p in row) for row in pixels(png)) == code.matrix
    assert tuple(tuple(p == (0, 0, 0) for p in row) for row in pixels(code.bmp(size=code.rows))) == code.matrix


def test_too_long_and_wrong_values_raise():
    with pytest.raises(tessera.EncodeError, match="does not fit any Micro QR symbol at level L: it needs 129 bits"):
        tessera.QRCode("1" * 36, micro=True)
    for wrong in ("yes", 1, None, "AUTO"):
        with pytest.raises(tessera.SettingError, match="micro must be True, False or 'auto'"):
            tessera.QRCode("1", micro=wrong)
    with pytest.raises(tessera.SettingError, match="quiet_zone must be 0 to 100"):
        tessera.QRCode("1", micro=True, quiet_zone=101)
