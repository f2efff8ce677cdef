"""tessera.read against zbar's C library (a black box, through ctypes), in one run.

    PYTHONPATH=BUILD/bindings/python python3 bench/python/bench_read.py [--samples N]

The same 8-bit grey pixels (a numpy array) go to both; both must read the
same texts before any time is taken. Cases, after the reader's benchmarks:
read_clean_200          one upright symbol, 200 x 200 pixels
read_rotated_1000       one symbol turned 30 degrees in a 1000 x 1000 picture
read_several_2000x1500  six symbols, upright and turned, in a 2000 x 1500 picture
read_png_200            the 200 x 200 symbol as PNG bytes: tessera.read(bytes)
                        against Pillow's decode to grey and zbar
Printed as bench_python.py prints: NAME tessera=T peer=P ratio=R (microseconds
a call, ratio = zbar / tessera).
"""

import ctypes
import ctypes.util
import io
import sys

import numpy as np
import tessera
from bench_python import compare_interleaved, parse_arguments, print_case
from PIL import Image

ZBAR_NONE, ZBAR_QRCODE, ZBAR_CFG_ENABLE = 0, 64, 0
Y800 = int.from_bytes(b"Y800", "little")


class Zbar:
    """zbar's image scanner on grey pixels, QR code symbols only."""

    def __init__(self):
        path = ctypes.util.find_library("zbar")
        if path is None:
            sys.exit("bench_read: libzbar is not installed (libzbar0)")
        lib = ctypes.CDLL(path)
        lib.zbar_image_scanner_create.restype = ctypes.c_void_p
        lib.zbar_image_scanner_set_config.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int]
        lib.zbar_image_create.restype = ctypes.c_void_p
        lib.zbar_image_set_format.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        lib.zbar_image_set_size.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_uint]
        lib.zbar_image_set_data.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
        lib.zbar_scan_image.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        lib.zbar_image_first_symbol.argtypes = [ctypes.c_void_p]
        lib.zbar_image_first_symbol.restype = ctypes.c_void_p
        lib.zbar_symbol_next.argtypes = [ctypes.c_void_p]
        lib.zbar_symbol_next.restype = ctypes.c_void_p
        lib.zbar_symbol_get_data.argtypes = [ctypes.c_void_p]
        lib.zbar_symbol_get_data.restype = ctypes.c_char_p
        lib.zbar_image_destroy.argtypes = [ctypes.c_void_p]
        self._lib = lib
        self._scanner = lib.zbar_image_scanner_create()
        lib.zbar_image_scanner_set_config(self._scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0)
        lib.zbar_image_scanner_set_config(self._scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1)

    def read(self, grey):
        lib, height, width = self._lib, grey.shape[0], grey.shape[1]
        pixels = np.ascontiguousarray(grey)
        image = lib.zbar_image_create()
        lib.zbar_image_set_format(image, Y800)
        lib.zbar_image_set_size(image, width, height)
        lib.zbar_image_set_data(image, pixels.ctypes.data, pixels.size, None)
        lib.zbar_scan_image(self._scanner, image)
        texts = []
        symbol = lib.zbar_image_first_symbol(image)
        while symbol:
            texts.append(lib.zbar_symbol_get_data(symbol).decode("utf-8", "replace"))
            symbol = lib.zbar_symbol_next(symbol)
        lib.zbar_image_destroy(image)
        return texts


def symbol_image(text, scale, angle=0):
    """The symbol as a grey PIL image, turned by angle degrees on white."""
    image = Image.open(io.BytesIO(tessera.QRCode(text, error="M").png(scale=scale))).convert("L")
    return image.rotate(angle, resample=Image.BICUBIC, expand=True, fillcolor=255) if angle else image


def canvas(width, height, placed):
    """A white picture with (image, x, y) pasted onto it."""
    picture = Image.new("L", (width, height), 255)
    for image, x, y in placed:
        picture.paste(image, (x, y))
    return np.array(picture)


def main():
    args = parse_arguments(__doc__)
    zbar = Zbar()
    clean = np.array(symbol_image("https://example.org/a", 6).resize((200, 200), Image.NEAREST))
    texts = [f"SYMBOL {i} OF SIX, https://example.org/{i}" for i in range(6)]
    several = canvas(2000, 1500, [(symbol_image(text, 5, angle), 60 + 640 * (i % 3), 60 + 720 * (i // 3))
                                  for i, (text, angle) in enumerate(zip(texts, (0, 15, 30, 45, 60, 80)))])
    buffer = io.BytesIO()
    Image.fromarray(clean).save(buffer, "PNG")
    png_bytes = buffer.getvalue()
    cases = [
        ("read_clean_200", clean),
        ("read_rotated_1000", canvas(1000, 1000, [(symbol_image("https://example.org/rotated", 8, 30), 250, 250)])),
        ("read_several_2000x1500", several),
    ]
    for name, grey in cases:
        ours = sorted(symbol.text for symbol in tessera.read(grey))
        theirs = sorted(zbar.read(grey))
        if not ours or ours != theirs:
            sys.exit(f"bench_read: {name}: tessera read {ours}, zbar {theirs}")
        print_case(f"python_{name}_zbar", compare_interleaved(
            lambda: tessera.read(grey), lambda: zbar.read(grey), args.samples, args.batch_us))
    print_case("python_read_png_200_zbar", compare_interleaved(
        lambda: tessera.read(png_bytes),
        lambda: zbar.read(np.array(Image.open(io.BytesIO(png_bytes)).convert("L"))), args.samples, args.batch_us))


if __name__ == "__main__":
    main()
