"""Shared tools of the Python package's tests: libtessera through ctypes (the
C API's own answer to compare with), the command-line tool, Pillow."""

import ctypes
import io
import os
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
        for name in ("tessera_set_encoding", "tessera_set_quiet_zone"):
            getattr(lib, name).argtypes = [ctypes.c_void_p, ctypes.c_int32]
        lib.tessera_set_data_utf16.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t]
        lib.tessera_get_matrix.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int32),
                                           ctypes.POINTER(ctypes.c_int32), ctypes.POINTER(ctypes.c_void_p)]
        lib.tessera_free.argtypes = [ctypes.c_void_p]
        lib.tessera_error_description.restype = ctypes.c_char_p
        self._lib = lib

    def grid(self, text, encoding, quiet_zone):
        """(rows, columns, cells) or the library's message as a str."""
        lib = self._lib
        units = text.encode("utf-16-le", "surrogatepass")
        generator = lib.tessera_generator_new()
        try:
            assert lib.tessera_set_encoding(generator, encoding) == 0
            assert lib.tessera_set_quiet_zone(generator, quiet_zone) == 0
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
