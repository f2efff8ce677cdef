"""terminal(): the text segno's terminal() writes for the same symbol (a
black box), to every kind of destination it takes."""

import io
import os
import subprocess
import sys

import pytest
import tessera
from conftest import segno_rows, symbol_rows

# Texts whose grid segno makes as we do (see test_symbol_options).
TEXTS = [
    ("HELLO WORLD", "Q"),                                   # version 1: 21 rows, odd
    ("0123456789" * 4 + "01", "L"),                         # version 2
    ("HELLO WORLD $%*+-./:" * 2 + "HELLO WORLD ", "H"),     # version 5
]


def segno_text(made, **options):
    out = io.StringIO()
    made.terminal(out=out, **options)
    return out.getvalue()


@pytest.mark.parametrize("text, level", TEXTS)
@pytest.mark.parametrize("compact", [False, True])
@pytest.mark.parametrize("border", [None, 0, 1, 2])
@pytest.mark.parametrize("quiet_zone", [4, 0, 7])
def test_terminal_writes_segnos_text(text, level, compact, border, quiet_zone):
    code = tessera.QRCode(text, error=level, quiet_zone=quiet_zone)
    made, rows = segno_rows(text, error=level, mask=code.mask)
    assert symbol_rows(code) == rows
    out = io.StringIO()
    code.terminal(out=out, border=border, compact=compact)
    expected = segno_text(made, border=quiet_zone if border is None else border, compact=compact)
    assert out.getvalue() == expected


def test_ansi_text_paints_light_modules_in_reverse_video():
    out = io.StringIO()
    tessera.QRCode("HELLO WORLD", quiet_zone=1).terminal(out=out)
    lines = out.getvalue().split("\n")
    assert len(lines) == 23 + 1 and lines[-1] == ""
    assert lines[0] == "\x1b[7m" + "  " * 23 + "\x1b[0m"  # the quiet zone: one light run
    assert lines[1].startswith("\x1b[7m  \x1b[0m\x1b[49m" + "  " * 7 + "\x1b[0m")  # border, then the finder


def test_terminal_goes_to_standard_output_by_default():
    code = "import tessera; tessera.QRCode('HELLO WORLD').terminal(compact=True)"
    run = subprocess.run([sys.executable, "-c", code], capture_output=True, check=True,
                         env={**os.environ, "PYTHONIOENCODING": "utf-8"})
    out = io.StringIO()
    tessera.QRCode("HELLO WORLD").terminal(out=out, compact=True)
    assert run.stdout.decode("utf-8") == out.getvalue()


def test_terminal_to_a_binary_file_and_to_a_path(tmp_path):
    code = tessera.QRCode("HELLO WORLD")
    text = io.StringIO()
    code.terminal(out=text, compact=True)
    binary = io.BytesIO()
    code.terminal(out=binary, compact=True)
    assert binary.getvalue() == text.getvalue().encode("utf-8")
    target = tmp_path / "code.txt"
    target.write_text("old")
    code.terminal(out=target, compact=True)
    assert target.read_bytes() == binary.getvalue()
    code.terminal(out=str(tmp_path / "ansi.txt"))
    assert (tmp_path / "ansi.txt").read_text(encoding="utf-8").startswith("\x1b[7m")
    assert sorted(p.name for p in tmp_path.iterdir()) == ["ansi.txt", "code.txt"]  # no temporary file left


def test_a_path_that_cannot_be_written_raises_save_error_and_keeps_the_file(tmp_path):
    folder = tmp_path / "folder"
    folder.mkdir()
    with pytest.raises(tessera.SaveError, match="folder"):
        tessera.QRCode("x").terminal(out=folder)
    with pytest.raises(tessera.SaveError):
        tessera.QRCode("x").terminal(out=tmp_path / "missing" / "code.txt")
    assert list(folder.iterdir()) == [] and sorted(p.name for p in tmp_path.iterdir()) == ["folder"]


def test_a_failing_stream_raises_save_error_from_its_own():
    class Full(io.TextIOBase):
        def write(self, text):
            raise OSError(28, "No space left on device")

    with pytest.raises(tessera.SaveError, match="No space left") as raised:
        tessera.QRCode("x").terminal(out=Full())
    assert isinstance(raised.value.__cause__, OSError)


def test_an_empty_symbol_has_nothing_to_show():
    with pytest.raises(tessera.EncodeError, match="Nothing to draw"):
        tessera.QRCode("", encoding="utf-8").terminal(out=io.StringIO())
