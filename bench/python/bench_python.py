"""The Python package against segno and python-qrcode (black boxes), in one run.

    PYTHONPATH=BUILD/bindings/python python3 bench/python/bench_python.py [--samples N]

matrix  text to module grid: tessera.QRCode(text).matrix against
        segno.make(text, error="L", boost_error=False, micro=False).matrix and
        qrcode.QRCode(error_correction=L, border=4): add_data, make(fit=True),
        get_matrix().
png     text to PNG bytes at the same scale (pixels per module, quiet zone 4):
        QRCode(text).png(size=modules x scale) against segno's save(kind="png")
        and python-qrcode's make_image() (its Pillow image) saved as PNG, to memory.

levels  the same at levels M and H: QRCode(text, error=...) against segno.make(text,
        error=..., boost_error=False), grids and PNGs at the same scale.
optimize  QRCode(text, optimize=True) against segno.make(text) (segno's own choice
        of mode) on mixed texts; the case names give both versions.
svg, terminal  svg_inline(scale=...) and terminal(compact=True) against segno's.

Unless said otherwise at level L, the same text, the same version (checked). One line per case
and peer, as bench/support/BenchTiming.h prints them in C++: medians per call
in microseconds over interleaved batches, ratio = the peer's over ours:
    NAME tessera=T peer=P ratio=R
"""

import argparse
import io
import random
import statistics
import sys
import time

import qrcode
import qrcode.image.pil
import segno
import tessera
from PIL import Image

SCALE = 5
PilImage = qrcode.image.pil.PilImage


def random_text(alphabet, n, seed):
    rng = random.Random(seed)
    return "".join(rng.choice(alphabet) for _ in range(n))


LETTERS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,;:!?-"
CASES = [
    ("alphanumeric_11_v1", "HELLO WORLD", 1),
    ("url_44_v3", "https://example.com/shop/item?id=12345678901", 3),
    ("bytes_100_v5", random_text(LETTERS, 100, 1), 5),
    ("bytes_500_v15", random_text(LETTERS, 500, 2), 15),
]


def once_us(job):
    start = time.perf_counter_ns()
    job()
    return (time.perf_counter_ns() - start) / 1000


def compare_interleaved(ours, theirs, samples, batch_us):
    """Medians per call of both jobs over samples interleaved batches of about batch_us each."""
    for _ in range(3):
        ours()
        theirs()

    def calls_per_batch(job):
        once = statistics.median(once_us(job) for _ in range(3))
        return max(1, int(batch_us / max(once, 0.01)))

    def batch(job, calls):
        start = time.perf_counter_ns()
        for _ in range(calls):
            job()
        return (time.perf_counter_ns() - start) / 1000 / calls

    n, m = calls_per_batch(ours), calls_per_batch(theirs)
    a, b = [], []
    for _ in range(samples):
        a.append(batch(ours, n))
        b.append(batch(theirs, m))
    return statistics.median(a), statistics.median(b)


def segno_symbol(text):
    return segno.make(text, error="L", boost_error=False, micro=False)


def qrcode_symbol(text):
    code = qrcode.QRCode(error_correction=qrcode.constants.ERROR_CORRECT_L, box_size=SCALE, border=4,
                         image_factory=PilImage)
    code.add_data(text)
    code.make(fit=True)
    return code


def segno_png(text):
    out = io.BytesIO()
    segno_symbol(text).save(out, kind="png", scale=SCALE, border=4)
    return out.getvalue()


def qrcode_png(text):
    out = io.BytesIO()
    qrcode_symbol(text).make_image().save(out, format="PNG")
    return out.getvalue()


def picture_side(png):
    with Image.open(io.BytesIO(png)) as image:
        assert image.size[0] == image.size[1]
        return image.size[0]


def check_same_symbols(name, text, version):
    ours = tessera.QRCode(text)
    versions = {"tessera": ours.version, "segno": segno_symbol(text).version,
                "qrcode": qrcode_symbol(text).version}
    if set(versions.values()) != {version}:
        sys.exit(f"bench_python: {name}: versions differ: {versions}")
    side = ours.rows * SCALE
    sides = {"tessera": picture_side(ours.png(size=side)), "segno": picture_side(segno_png(text)),
             "qrcode": picture_side(qrcode_png(text))}
    if set(sides.values()) != {side}:
        sys.exit(f"bench_python: {name}: picture sides differ: {sides}")
    return side


MIXED_CASES = [
    ("url_digits", "https://example.com/track?id=12345678901234567890&ref=0987654321"),
    ("vcard", "BEGIN:VCARD\nVERSION:3.0\nN:Doe;John\nTEL:+4930123456789\nEND:VCARD"),
    ("digits_2000", "a" + "9" * 2000),
]


def level_cases(args):
    for level in ("M", "H"):
        for case, text, _ in CASES:
            ours = tessera.QRCode(text, error=level)
            theirs = segno.make(text, error=level, boost_error=False, micro=False)
            if ours.designator != theirs.designator:
                sys.exit(f"bench_python: {case} at {level}: {ours.designator} against {theirs.designator}")
            name = f"{case.rsplit('_v', 1)[0]}_v{ours.version}_{level}"  # the version at this level
            print_case(f"python_matrix_{name}_segno", compare_interleaved(
                lambda: tessera.QRCode(text, error=level).matrix,
                lambda: segno.make(text, error=level, boost_error=False, micro=False).matrix,
                args.samples, args.batch_us))

            def segno_png_at_level():
                out = io.BytesIO()
                segno.make(text, error=level, boost_error=False, micro=False).save(out, kind="png", scale=SCALE)
                return out.getvalue()

            print_case(f"python_png_{name}_segno", compare_interleaved(
                lambda: tessera.QRCode(text, error=level).png(scale=SCALE), segno_png_at_level,
                args.samples, args.batch_us))


def optimize_cases(args):
    for name, text in MIXED_CASES:
        ours = tessera.QRCode(text, optimize=True, error="M").version
        theirs = segno.make(text, error="M", boost_error=False, micro=False).version
        print_case(f"python_optimize_{name}_M_v{ours}_segno_v{theirs}", compare_interleaved(
            lambda: tessera.QRCode(text, optimize=True, error="M").matrix,
            lambda: segno.make(text, error="M", boost_error=False, micro=False).matrix,
            args.samples, args.batch_us))


def serializer_cases(args):
    text = CASES[1][1]
    ours, theirs = tessera.QRCode(text), segno_symbol(text)
    print_case("python_svg_inline_url_44_v3_segno", compare_interleaved(
        lambda: ours.svg_inline(scale=SCALE), lambda: theirs.svg_inline(scale=SCALE), args.samples, args.batch_us))

    def terminal(code):
        out = io.StringIO()
        code.terminal(out=out, compact=True)
        return out.getvalue()

    print_case("python_terminal_url_44_v3_segno", compare_interleaved(
        lambda: terminal(ours), lambda: terminal(theirs), args.samples, args.batch_us))


def print_case(name, medians):
    ours, peer = medians
    print(f"{name} tessera={ours:.2f} peer={peer:.2f} ratio={peer / ours:.2f}", flush=True)


def parse_arguments(doc):
    """--samples and --batch-us, the description from the first line of doc."""
    parser = argparse.ArgumentParser(description=doc.splitlines()[0])
    parser.add_argument("--samples", type=int, default=21)
    parser.add_argument("--batch-us", type=float, default=2000)
    return parser.parse_args()


def main():
    args = parse_arguments(__doc__)

    for name, text, version in CASES:
        side = check_same_symbols(name, text, version)
        print_case(f"python_matrix_{name}_segno", compare_interleaved(
            lambda: tessera.QRCode(text).matrix, lambda: segno_symbol(text).matrix, args.samples, args.batch_us))
        print_case(f"python_matrix_{name}_qrcode", compare_interleaved(
            lambda: tessera.QRCode(text).matrix, lambda: qrcode_symbol(text).get_matrix(), args.samples,
            args.batch_us))
        print_case(f"python_png_{name}_segno", compare_interleaved(
            lambda: tessera.QRCode(text).png(size=side), lambda: segno_png(text), args.samples, args.batch_us))
        print_case(f"python_png_{name}_qrcode", compare_interleaved(
            lambda: tessera.QRCode(text).png(size=side), lambda: qrcode_png(text), args.samples, args.batch_us))
    level_cases(args)
    optimize_cases(args)
    serializer_cases(args)


if __name__ == "__main__":
    main()
