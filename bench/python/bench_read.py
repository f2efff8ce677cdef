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

import io
import pathlib
import sys

import numpy as np
import tessera
from bench_python import compare_interleaved, parse_arguments, print_case
from PIL import Image

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tests" / "python"))

from readers import zbar_texts  # noqa: E402  (zbar through ctypes, as the reader's tests call it)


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
        theirs = sorted(zbar_texts(grey))
        if not ours or ours != theirs:
            sys.exit(f"bench_read: {name}: tessera read {ours}, zbar {theirs}")
        print_case(f"python_{name}_zbar", compare_interleaved(
            lambda: tessera.read(grey), lambda: zbar_texts(grey), args.samples, args.batch_us))
    print_case("python_read_png_200_zbar", compare_interleaved(
        lambda: tessera.read(png_bytes),
        lambda: zbar_texts(np.array(Image.open(io.BytesIO(png_bytes)).convert("L"))), args.samples, args.batch_us))


if __name__ == "__main__":
    main()
