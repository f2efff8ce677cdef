"""Run by an interpreter that sees only an installed tessera (a wheel in a
fresh venv, or python3-tessera unpacked): the package comes from where it was
installed, not from the checkout, and makes a grid and a PNG."""

import pathlib
import struct
import sys
import tempfile
import zlib

import tessera

where = pathlib.Path(tessera.__file__).resolve()
expected = pathlib.Path(sys.argv[1]).resolve()
assert expected in where.parents, f"tessera imported from {where}, not from {expected}"

code = tessera.QRCode("HELLO WORLD")
assert (code.rows, code.columns, code.version) == (29, 29, 1), (code.rows, code.columns, code.version)
# The finder pattern's corner, inside the quiet zone of 4.
assert code.matrix[4][4] and not code.matrix[3][3]

png = code.png(size=100)
assert png[:8] == b"\x89PNG\r\n\x1a\n"
width, height, depth, colour = struct.unpack(">IIBB", png[16:26])
assert (width, height, depth, colour) == (100, 100, 8, 2), (width, height, depth, colour)
with tempfile.TemporaryDirectory() as folder:
    target = pathlib.Path(folder, "hello.png")
    code.save(target, size=100)
    assert target.read_bytes() == png
# Every chunk's CRC is right: the bytes are a whole picture, not a prefix.
at = 8
while at < len(png):
    length, kind = struct.unpack(">I4s", png[at:at + 8])
    body = png[at + 4:at + 8 + length]
    assert struct.unpack(">I", png[at + 8 + length:at + 12 + length])[0] == zlib.crc32(body), kind
    at += 12 + length
assert kind == b"IEND"
print(f"python package: ok ({where.parent})")
