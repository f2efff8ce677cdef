"""Shared tools of the Python package's tests: libtessera through ctypes (the
C API's own answer to compare with), the command-line tool, Pillow, zbar, and
the grids of segno and python-qrcode (black boxes)."""

import ctypes
import io
import os
import shutil
import subprocess

import pytest
import tessera  # first, so that ctypes finds the library already loaded
from PIL import Image


def _required(name):
    value = os.environ.get(name)
    if not value:
        pytest.fail(f"{name} is not set: run these tests through ctest", pytrace=False)
    return value


class CApi:
    """The module grid straight from tessera.h, the text handed over as UTF-16."""

    def __init__(self, path):
        lib = ctypes.CDLL(path)
        lib.tessera_generator_new.restype = ctypes.c_void_p
        lib.tessera_generator_free.argtypes = [ctypes.c_void_p]
        for name in ("encoding", "quiet_zone", *self.OPTIONS):
            getattr(lib, f"tessera_set_{name}").argtypes = [ctypes.c_void_p, ctypes.c_int32]
        lib.tessera_set_data_utf16.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t]
        lib.tessera_get_matrix.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int32),
                                           ctypes.POINTER(ctypes.c_int32), ctypes.POINTER(ctypes.c_void_p)]
        lib.tessera_free.argtypes = [ctypes.c_void_p]
        lib.tessera_error_description.restype = ctypes.c_char_p
        self._lib = lib

    # The extensions' setters, each taking one int32.
    OPTIONS = ("error_correction", "boost_error", "min_version", "fixed_version", "mask", "segments", "eci")

    def grid(self, text, encoding, quiet_zone, **options):
        """(rows, columns, cells) or the library's message as a str; options
        name extension setters (error_correction=2, segments=1, ...)."""
        lib = self._lib
        units = text.encode("utf-16-le", "surrogatepass")
        generator = lib.tessera_generator_new()
        try:
            assert lib.tessera_set_encoding(generator, encoding) == 0
            assert lib.tessera_set_quiet_zone(generator, quiet_zone) == 0
            for name, value in options.items():
                assert getattr(lib, f"tessera_set_{name}")(generator, value) == 0
            assert lib.tessera_set_data_utf16(generator, units, len(units) // 2) == 0
            rows, columns, cells = ctypes.c_int32(), ctypes.c_int32(), ctypes.c_void_p()
            if lib.tessera_get_matrix(generator, rows, columns, cells) != 0:
                return lib.tessera_error_description().decode()
            data = ctypes.string_at(cells, rows.value * columns.value) if cells.value else b""
            lib.tessera_free(cells)
            return rows.value, columns.value, data
        finally:
            lib.tessera_generator_free(generator)


@pytest.fixture(scope="session")
def capi():
    return CApi(_required("TESSERA_LIBRARY"))


@pytest.fixture(scope="session")
def tool(tmp_path_factory):
    """Runs the command-line tool and returns the picture it wrote."""
    path = _required("TESSERA_TOOL")
    folder = tmp_path_factory.mktemp("tool")

    def run(text, kind, *options):
        out = folder / f"picture.{kind}"
        subprocess.run([path, "-o", str(out), *options, "--", text], check=True, capture_output=True)
        return out.read_bytes()

    return run


def pixels(picture):
    """Rows of (r, g, b) tuples of a PNG or BMP, as Pillow reads it."""
    with Image.open(io.BytesIO(picture)) as image:
        image.load()
        rgb = image.convert("RGB")
    width, height = rgb.size
    data = list(rgb.getdata())
    return [data[y * width:(y + 1) * width] for y in range(height)]


def zbar(picture, folder, binary=True):
    """What zbar reads from a picture file's bytes, or None when it finds no
    symbol: the bytes exactly (binary), or the text as zbar decodes it."""
    zbarimg = shutil.which("zbarimg")
    if zbarimg is None:
        pytest.fail("zbarimg is not installed (zbar-tools)", pytrace=False)
    path = folder / "decode.png"
    path.write_bytes(picture)
    run = subprocess.run([zbarimg, "-q", "--raw", "--nodbus", *(["-Sbinary"] if binary else []), str(path)],
                         capture_output=True)
    if run.returncode == 4:  # no symbol found
        return None
    assert run.returncode == 0, run.stderr
    if binary:
        return run.stdout  # without a line end of its own
    assert run.stdout.endswith(b"\n")
    return run.stdout[:-1].decode("utf-8")


def symbol_rows(code):
    """The grid of a tessera.QRCode without its quiet zone, as rows of bools."""
    q = code.quiet_zone
    return [tuple(row[q:len(row) - q]) for row in code.matrix[q:len(code.matrix) - q]]


def segno_rows(*arguments, **options):
    """segno's symbol (never Micro QR, never boosted unless asked) as rows of bools."""
    import segno
    options.setdefault("boost_error", False)
    made = segno.make(*arguments, micro=False, **options)
    return made, [tuple(bool(cell) for cell in row) for row in made.matrix]


def python_qrcode_rows(data, level, mask, version=None):
    """python-qrcode's symbol of bytes in one byte segment, as rows of bools."""
    import qrcode
    import qrcode.util
    made = qrcode.QRCode(version=version, error_correction=getattr(qrcode.constants, f"ERROR_CORRECT_{level}"),
                         border=0, mask_pattern=mask)
    made.add_data(qrcode.util.QRData(data, mode=qrcode.util.MODE_8BIT_BYTE))
    made.make(fit=version is None)
    return [tuple(row) for row in made.get_matrix()]
