"""Pictures of tessera's own symbols as a camera or a scanner gives them:
rotated, in perspective, blurred, smeared by motion, noisy, badly
compressed, dim, unevenly lit, inverted, mirrored, with few pixels per
module, several in one picture, bent round a cylinder, covered in part, and
with several ills at once; and pictures with no symbol. Every picture is an
8-bit grey numpy array (0 black, 255 white, rows top-down) made from fixed
seeds, so that a failing case replays exactly. The table of cases, CASES, is
what the reader's tests and the rate comparison with zbar
(bench/decoder/decoder_rates.py) both use."""

import io
from dataclasses import dataclass
from typing import Callable, Tuple

import numpy as np
from PIL import Image, ImageFilter, ImageOps

import tessera


def symbol(text, error="M", version=None, scale=4, border=4):
    """A symbol of text drawn with scale pixels a module, border modules of quiet zone."""
    code = tessera.QRCode(text, error=error, version=version, quiet_zone=border)
    dark = np.array(code.matrix, dtype=bool)
    return np.where(np.kron(dark, np.ones((scale, scale), dtype=bool)), 0, 255).astype(np.uint8)


def _image(pixels):
    return Image.fromarray(pixels, mode="L")


def pad(pixels, margin, light=255):
    return np.pad(pixels, margin, constant_values=light)


def rotate(pixels, degrees):
    """Turned anticlockwise by degrees, the picture grown to hold it, the corners light."""
    return np.asarray(_image(pixels).rotate(degrees, resample=Image.BICUBIC, expand=True, fillcolor=255))


def _perspective_coefficients(source, target):
    """The eight coefficients PIL's PERSPECTIVE transform takes: for each target
    (output) point the source point it samples."""
    rows, values = [], []
    for (x, y), (u, v) in zip(target, source):
        rows.append([x, y, 1, 0, 0, 0, -u * x, -u * y])
        rows.append([0, 0, 0, x, y, 1, -v * x, -v * y])
        values += [u, v]
    return np.linalg.solve(np.array(rows, dtype=float), np.array(values, dtype=float))


def perspective(pixels, corners):
    """The picture's corners (top-left, top-right, bottom-right, bottom-left)
    moved by corners, each a (dx, dy) pair in fractions of the side: a card
    held at a slant. The picture keeps its size; what moves out of it is lost."""
    height, width = pixels.shape
    source = [(0, 0), (width, 0), (width, height), (0, height)]
    target = [(x + dx * width, y + dy * height) for (x, y), (dx, dy) in zip(source, corners)]
    coefficients = _perspective_coefficients(source, target)
    return np.asarray(_image(pixels).transform((width, height), Image.PERSPECTIVE, tuple(coefficients),
                                               resample=Image.BICUBIC, fillcolor=255))


def blur(pixels, sigma):
    """Gaussian blur of standard deviation sigma pixels."""
    return np.asarray(_image(pixels).filter(ImageFilter.GaussianBlur(radius=sigma)))


def motion_blur(pixels, length, vertical=False):
    """Smeared over length pixels along the rows (or the columns): the
    camera moved while the shutter was open."""
    p = pixels.astype(float)
    if vertical:
        p = p.T
    padded = np.pad(p, ((0, 0), (length, length)), mode="edge")
    sums = np.cumsum(padded, axis=1)
    start = length - length // 2
    out = (sums[:, start + length - 1:start + length - 1 + p.shape[1]] -
           np.pad(sums, ((0, 0), (1, 0)))[:, start:start + p.shape[1]]) / length
    if vertical:
        out = out.T
    return out.round().astype(np.uint8)


def gaussian_noise(pixels, deviation, seed):
    noise = np.random.default_rng(seed).normal(0.0, deviation, pixels.shape)
    return np.clip(pixels + noise, 0, 255).astype(np.uint8)


def salt_and_pepper(pixels, fraction, seed):
    """A fraction of the pixels set to black or white, half each."""
    rng = np.random.default_rng(seed)
    hit = rng.random(pixels.shape)
    out = pixels.copy()
    out[hit < fraction / 2] = 0
    out[(hit >= fraction / 2) & (hit < fraction)] = 255
    return out


def jpeg(pixels, quality):
    """Saved as a JPEG at quality and loaded back."""
    buffer = io.BytesIO()
    _image(pixels).save(buffer, format="JPEG", quality=quality)
    with Image.open(io.BytesIO(buffer.getvalue())) as image:
        return np.asarray(image.convert("L"))


def contrast(pixels, dark, light):
    """Black drawn as dark, white as light, the grey between them in proportion."""
    return (dark + (light - dark) * (pixels.astype(float) / 255.0)).round().astype(np.uint8)


def gradient(pixels, start, end, angle_degrees=0.0):
    """Light falling from start to end (factors of the brightness) across the
    picture in the direction angle_degrees (0: left to right)."""
    height, width = pixels.shape
    y, x = np.mgrid[0:height, 0:width]
    a = np.radians(angle_degrees)
    along = x * np.cos(a) + y * np.sin(a)
    along = (along - along.min()) / max(float(along.max() - along.min()), 1.0)
    factor = start + (end - start) * along
    return np.clip(pixels * factor, 0, 255).astype(np.uint8)


def spot(pixels, centre, radius, strength):
    """A round patch of light (strength > 0, toward white) or of shadow
    (strength < 0, toward black) at centre (fractions of the sides), falling
    off as a Gaussian of radius (fraction of the width)."""
    height, width = pixels.shape
    y, x = np.mgrid[0:height, 0:width]
    cx, cy, r = centre[0] * width, centre[1] * height, radius * width
    weight = strength * np.exp(-((x - cx) ** 2 + (y - cy) ** 2) / (2 * r * r))
    p = pixels.astype(float)
    out = np.where(weight >= 0, p + (255 - p) * weight, p * (1 + weight))
    return np.clip(out, 0, 255).round().astype(np.uint8)


def invert(pixels):
    return 255 - pixels


def mirror(pixels):
    return np.asarray(ImageOps.mirror(_image(pixels)))


def resize(pixels, factor):
    height, width = pixels.shape
    size = (max(1, round(width * factor)), max(1, round(height * factor)))
    return np.asarray(_image(pixels).resize(size, resample=Image.BILINEAR))


def cylinder(pixels, bend):
    """The picture wrapped round a cylinder and seen from the front: its
    half-width spans bend radians of the cylinder (0 flat, pi/2 half of it),
    so the columns crowd toward the sides."""
    height, width = pixels.shape
    half = width / 2
    radius = half / bend
    seen_half = radius * np.sin(bend)
    out_x = np.arange(width, dtype=float) + 0.5 - half  # the columns as seen
    inside = np.abs(out_x) < seen_half
    source_x = np.full(width, -1.0)
    source_x[inside] = radius * np.arcsin(out_x[inside] / radius) + half - 0.5
    # Linear interpolation between the two nearest source columns.
    left = np.clip(np.floor(source_x).astype(int), 0, width - 1)
    right = np.clip(left + 1, 0, width - 1)
    t = np.clip(source_x - left, 0, 1)
    p = pixels.astype(float)
    out = p[:, left] * (1 - t) + p[:, right] * t
    out[:, ~inside] = 255
    return out.round().astype(np.uint8)


def cover(pixels, box, value):
    """A patch of value over box = (left, top, right, bottom) in fractions of
    the sides: a sticker, a finger, a stain."""
    height, width = pixels.shape
    left, top, right, bottom = box
    out = pixels.copy()
    out[round(top * height):round(bottom * height), round(left * width):round(right * width)] = value
    return out


def compose(width, height, placed):
    """A light canvas with each (pixels, (x, y)) pasted with its top-left corner at x, y."""
    canvas = np.full((height, width), 255, dtype=np.uint8)
    for pixels, (x, y) in placed:
        h, w = pixels.shape
        canvas[y:y + h, x:x + w] = pixels
    return canvas


@dataclass(frozen=True)
class Case:
    """One picture and what a reader must make of it. make builds the
    picture; texts are the symbols' texts, in any order; must: every one of
    them has to be read (no texts: nothing may be found); otherwise the case
    is beyond what is asked, and a reader may find none of them, but never a
    text that is not there."""
    kind: str
    name: str
    make: Callable[[], np.ndarray]
    texts: Tuple[str, ...]
    must: bool = True


URL = "https://example.com/tessera?item=12345"
WORDS = "The quick brown fox jumps over the lazy dog 0123456789"
LONG = "Tessera reads what it writes. " * 8  # version 10 at level M
NUMBER = "31415926535897932384626433832795028841971693993751"


def _rotation_cases():
    cases = []
    for angle in (7, 19, 33, 45, 90, 127, 161, 180, 211, 270, 298, 353):
        cases.append(Case("rotation", f"{angle}deg", lambda a=angle: rotate(pad(symbol(URL), 8), a), (URL,)))
    for angle in (13, 45, 78):  # a larger version, so that its alignment patterns matter
        cases.append(Case("rotation", f"v10-{angle}deg", lambda a=angle: rotate(symbol(LONG, scale=5), a), (LONG,)))
    return cases


_PERSPECTIVES = {
    "mild-keystone": ((0.05, 0), (-0.05, 0), (0, 0), (0, 0)),
    "mild-skew": ((0, 0.04), (0, 0), (0, -0.04), (0, 0)),
    "tilt-left": ((0, 0.08), (0, 0), (0, 0), (0, -0.08)),
    "tilt-right": ((0, 0), (0, 0.1), (0, -0.1), (0, 0)),
    "tilt-back": ((0.1, 0), (-0.1, 0), (0, 0), (0, 0)),
    "tilt-forward": ((0, 0), (0, 0), (-0.12, 0), (0.12, 0)),
    "corner": ((0.12, 0.08), (0, 0), (0, 0), (0, 0)),
    "two-ways": ((0.1, 0.05), (-0.05, 0), (0, 0), (0.05, -0.08)),
    "strong-keystone": ((0.18, 0), (-0.18, 0), (0, 0), (0, 0)),
    "strong-two-ways": ((0.15, 0.1), (-0.05, 0.03), (-0.03, -0.03), (0.03, -0.12)),
    # One leg a quarter longer than the other in modules, the patterns' sizes alike.
    "stretched": ((0.01, -0.08), (-0.08, -0.02), (-0.07, 0.1), (0.02, 0.08)),
}


def _perspective_cases():
    cases = []
    for name, corners in _PERSPECTIVES.items():
        cases.append(Case("perspective", name, lambda c=corners: perspective(symbol(URL, scale=6, border=6), c),
                          (URL,)))
        cases.append(Case("perspective", f"v10-{name}",
                          lambda c=corners: perspective(symbol(LONG, scale=5, border=6), c), (LONG,),
                          name != "strong-keystone"))
    # Version 1 has no alignment pattern: its fourth corner is found by trial.
    for name in ("mild-keystone", "tilt-left", "tilt-back", "corner", "two-ways", "strong-two-ways"):
        cases.append(Case("perspective", f"v1-{name}",
                          lambda c=_PERSPECTIVES[name]: perspective(symbol("HELLO", "L", scale=6, border=6), c),
                          ("HELLO",)))
    # Under a steep view the near finder is a trapezoid, no square's shape.
    cases.append(Case("perspective", "v2-steep-keystone",
                      lambda: perspective(symbol(WORDS[:20], scale=6, border=6), ((0.2, 0), (-0.2, 0), (0, 0), (0, 0))),
                      (WORDS[:20],)))
    return cases


def _blur_cases():
    cases = []
    # sigma in modules, at 6 pixels a module: beyond about 0.45 the light
    # modules between dark ones fade below any threshold.
    for sigma in (0.2, 0.3, 0.4, 0.45, 0.5, 0.6, 0.7):
        must = sigma <= 0.45
        cases.append(Case("blur", f"sigma{sigma}", lambda s=sigma: blur(symbol(URL, scale=6), 6 * s), (URL,), must))
        cases.append(Case("blur", f"rotated-sigma{sigma}",
                          lambda s=sigma: blur(rotate(symbol(WORDS, scale=6), 21), 6 * s), (WORDS,), must))
    return cases


def _motion_cases():
    cases = []
    for length in (3, 5, 7, 9):  # pixels, at 6 pixels a module
        cases.append(Case("motion-blur", f"across-{length}px", lambda n=length: motion_blur(symbol(URL, scale=6), n),
                          (URL,)))
        cases.append(Case("motion-blur", f"rotated-{length}px",
                          lambda n=length: motion_blur(rotate(symbol(URL, scale=6), 25), n), (URL,)))
        cases.append(Case("motion-blur", f"v10-down-{length}px",
                          lambda n=length: motion_blur(symbol(LONG, scale=6), n, vertical=True), (LONG,)))
    return cases


def _noise_cases():
    cases = []
    for seed, deviation in enumerate((20, 40, 60, 80, 100)):
        cases.append(Case("noise", f"gaussian{deviation}",
                          lambda d=deviation, s=seed: gaussian_noise(symbol(URL, scale=5), d, s), (URL,)))
        cases.append(Case("noise", f"rotated-gaussian{deviation}",
                          lambda d=deviation, s=seed: gaussian_noise(rotate(symbol(WORDS, scale=5), 30), d, s + 100),
                          (WORDS,)))
    for seed, fraction in enumerate((0.02, 0.05, 0.1, 0.15, 0.2)):
        cases.append(Case("noise", f"salt-pepper{fraction}",
                          lambda f=fraction, s=seed: salt_and_pepper(symbol(URL, scale=5), f, s + 200), (URL,),
                          fraction <= 0.15))
    return cases


def _jpeg_cases():
    cases = []
    for quality in (10, 15, 20, 30):
        cases.append(Case("jpeg", f"q{quality}", lambda q=quality: jpeg(symbol(URL, scale=4), q), (URL,)))
        cases.append(Case("jpeg", f"rotated-q{quality}", lambda q=quality: jpeg(rotate(symbol(WORDS, scale=4), 17), q),
                          (WORDS,)))
        cases.append(Case("jpeg", f"v10-3px-q{quality}", lambda q=quality: jpeg(symbol(LONG, scale=3), q), (LONG,)))
    cases.append(Case("jpeg", "blurred-q15", lambda: jpeg(blur(rotate(symbol(URL, scale=5), 40), 1.5), 15), (URL,)))
    return cases


def _contrast_cases():
    cases = []
    # Down to 12 grey levels between dark and light, which zbar still reads.
    for dark, light in ((110, 150), (60, 100), (150, 200), (180, 210), (20, 60), (100, 125), (115, 135), (38, 59),
                        (128, 140)):
        cases.append(Case("contrast", f"{dark}-on-{light}",
                          lambda d=dark, l=light: contrast(symbol(URL, scale=4), d, l), (URL,)))
        cases.append(Case("contrast", f"rotated-{dark}-on-{light}",
                          lambda d=dark, l=light: contrast(rotate(symbol(WORDS, scale=5), 25), d, l), (WORDS,)))
    return cases


def _light_cases():
    cases = []
    for start, end, angle in ((1.0, 0.5, 0), (1.0, 0.35, 90), (0.4, 1.0, 45), (1.0, 0.25, 160)):
        cases.append(Case("light", f"gradient-{start}-{end}-{angle}deg",
                          lambda s=start, e=end, a=angle: gradient(symbol(URL, scale=5), s, e, a), (URL,)))
        cases.append(Case("light", f"v10-gradient-{start}-{end}-{angle}deg",
                          lambda s=start, e=end, a=angle: gradient(rotate(symbol(LONG, scale=4), 11), s, e, a),
                          (LONG,)))
    for centre, radius, strength in (((0.5, 0.5), 0.2, 0.6), ((0.3, 0.35), 0.15, 0.7), ((0.6, 0.4), 0.25, -0.6),
                                     ((0.7, 0.7), 0.2, 0.85), ((0.5, 0.5), 0.2, 0.9), ((0.5, 0.5), 0.2, -0.8),
                                     ((0.4, 0.5), 0.3, 0.95)):
        name = f"{'spot' if strength > 0 else 'shadow'}-{centre[0]}-{centre[1]}-{strength}"
        cases.append(Case("light", name, lambda c=centre, r=radius, s=strength: spot(symbol(URL, scale=5), c, r, s),
                          (URL,)))
    return cases


def _inverted_cases():
    cases = []
    for name, make, text in (
        ("plain", lambda: invert(symbol(URL)), URL),
        ("v10", lambda: invert(symbol(LONG, scale=4)), LONG),
        ("rotated", lambda: invert(rotate(symbol(WORDS, scale=5), 37)), WORDS),
        ("blurred", lambda: invert(blur(symbol(URL, scale=5), 1.5)), URL),
        ("dim", lambda: contrast(invert(symbol(URL, scale=5)), 60, 140), URL),
        ("mirrored", lambda: invert(mirror(symbol(WORDS))), WORDS),
    ):
        cases.append(Case("inverted", name, make, (text,)))
    return cases


def _mirrored_cases():
    cases = []
    for name, make, text in (
        ("plain", lambda: mirror(symbol(URL)), URL),
        ("v10", lambda: mirror(symbol(LONG, scale=4)), LONG),
        ("v25", lambda: mirror(symbol(WORDS, error="H", version=25, scale=3)), WORDS),
        ("rotated", lambda: mirror(rotate(symbol(WORDS, scale=5), 52)), WORDS),
        ("upside-down", lambda: np.flipud(symbol(URL, scale=5)).copy(), URL),
        ("perspective", lambda: mirror(perspective(symbol(URL, scale=6, border=6), _PERSPECTIVES["tilt-left"])), URL),
    ):
        cases.append(Case("mirrored", name, make, (text,)))
    return cases


def _small_module_cases():
    cases = []
    for scale in (2, 3):
        for name, text, error in (("v3", URL, "M"), ("v10", LONG, "M"), ("v2-H", WORDS[:20], "H")):
            cases.append(Case("small-modules", f"{scale}px-{name}", lambda t=text, e=error, s=scale: symbol(t, e, scale=s),
                              (text,)))
        cases.append(Case("small-modules", f"{scale}px-blurred",
                          lambda s=scale: blur(symbol(URL, scale=s), 0.35 * s), (URL,)))
        cases.append(Case("small-modules", f"{scale}px-rotated",
                          lambda s=scale: rotate(symbol(URL, scale=s), 9), (URL,)))
    # Fractional pixels a module: a 6 px picture scaled down.
    for factor in (0.42, 0.55):
        cases.append(Case("small-modules", f"{6 * factor:.1f}px-resampled",
                          lambda f=factor: resize(symbol(URL, scale=6), f), (URL,)))
    return cases


def _several(texts, versions, columns, rotations=None, gap=8, scale=4):
    """The symbols side by side, columns of them a row, gap pixels between
    their pictures (each with its quiet zone), some turned by rotations."""
    rotations = rotations or [0] * len(texts)

    def make():
        pictures = []
        for text, version, angle in zip(texts, versions, rotations):
            pixels = symbol(text, version=version, scale=scale)
            pictures.append(rotate(pixels, angle) if angle else pixels)
        cell = max(max(p.shape) for p in pictures) + gap
        rows = -(-len(pictures) // columns)
        placed = [(p, (gap + (i % columns) * cell, gap + (i // columns) * cell)) for i, p in enumerate(pictures)]
        return compose(gap + columns * cell, gap + rows * cell, placed)

    return make


def _several_cases():
    texts = [f"symbol {i}: {WORDS[:10 + 7 * i]}" for i in range(6)]
    return [
        Case("several", "two", _several(texts[:2], [1, 4], 2), tuple(texts[:2])),
        Case("several", "three-mixed", _several(texts[:3], [2, 5, 9], 3), tuple(texts[:3])),
        Case("several", "four-grid", _several(texts[:4], [1, 3, 6, 2], 2), tuple(texts[:4])),
        Case("several", "four-rotated", _several(texts[:4], [2, 3, 4, 5], 2, [15, 100, 200, 330]), tuple(texts[:4])),
        Case("several", "five-in-a-column", _several(texts[:5], [1, 2, 1, 3, 2], 1), tuple(texts[:5])),
        Case("several", "six", _several(texts, [1, 2, 3, 4, 5, 7], 3), tuple(texts)),
        Case("several", "six-rotated", _several(texts, [3, 1, 4, 2, 6, 5], 3, [0, 30, 60, 90, 135, 250]),
             tuple(texts)),
        Case("several", "touching-quiet-zones", _several(texts[:3], [2, 2, 2], 3, gap=0), tuple(texts[:3])),
    ]


def _curvature_cases():
    cases = []
    for bend in (0.3, 0.5, 0.7, 0.9, 1.1):
        cases.append(Case("curvature", f"bend{bend}", lambda b=bend: cylinder(symbol(URL, scale=6), b), (URL,)))
        cases.append(Case("curvature", f"v10-bend{bend}", lambda b=bend: cylinder(symbol(LONG, scale=5), b), (LONG,),
                          bend <= 0.5))
    return cases


def _occlusion_cases():
    cases = []
    # The symbol's modules span 4 / 37 .. 33 / 37 of a version 3 picture with its quiet zone.
    for number, (level, box, value, must) in enumerate((
        ("H", (0.45, 0.45, 0.62, 0.62), 0, True),  # about a tenth of the modules, inside level H's share
        ("H", (0.40, 0.55, 0.75, 0.75), 255, True),
        ("Q", (0.55, 0.55, 0.70, 0.70), 0, True),
        ("M", (0.60, 0.30, 0.70, 0.45), 255, True),
        ("L", (0.45, 0.45, 0.70, 0.70), 0, False),  # far beyond level L
        ("M", (0.20, 0.40, 0.80, 0.80), 0, False),  # half the symbol
        ("H", (0.05, 0.05, 0.30, 0.30), 255, False),  # a finder pattern gone
    )):
        cases.append(Case("occlusion", f"{number}-{level}-{'dark' if value == 0 else 'light'}",
                          lambda l=level, b=box, v=value: cover(symbol(URL, l, version=3, scale=5), b, v), (URL,),
                          must))
    return cases


def _scrambled(text, error, seed, scale=4):
    """A symbol whose data area (the modules between the finder patterns'
    rows and columns) has half its modules redrawn at random: finders, timing
    and format intact, the data far beyond any correction."""
    code = tessera.QRCode(text, error=error, quiet_zone=4)
    dark = np.array(code.matrix, dtype=bool)
    rng = np.random.default_rng(seed)
    inner = dark[4 + 9:-4 - 8, 4 + 9:-4 - 8]
    inner[:] = np.where(rng.random(inner.shape) < 0.5, rng.random(inner.shape) < 0.5, inner)
    return np.where(np.kron(dark, np.ones((scale, scale), dtype=bool)), 0, 255).astype(np.uint8)


def _finders_only(scale=5):
    """Three finder patterns where a version 2 symbol would have them, and nothing else."""
    side = 25
    dark = np.zeros((side + 8, side + 8), dtype=bool)
    finder = np.ones((7, 7), dtype=bool)
    finder[1:6, 1:6] = False
    finder[2:5, 2:5] = True
    for x, y in ((0, 0), (side - 7, 0), (0, side - 7)):
        dark[4 + y:4 + y + 7, 4 + x:4 + x + 7] = finder
    return np.where(np.kron(dark, np.ones((scale, scale), dtype=bool)), 0, 255).astype(np.uint8)


def _random_grey(seed):
    return (np.random.default_rng(seed).random((240, 320)) * 256).astype(np.uint8)


def _checkerboard(size):
    return np.where((np.indices((240, 240)) // size).sum(axis=0) % 2 == 1, 0, 255).astype(np.uint8)


def _nothing_cases():
    """Pictures with no symbol in them, where every text is a wrong one."""
    return [
        Case("nothing", "blank", lambda: np.full((200, 200), 255, dtype=np.uint8), ()),
        Case("nothing", "black", lambda: np.zeros((200, 200), dtype=np.uint8), ()),
        Case("nothing", "noise", lambda: _random_grey(300), ()),
        Case("nothing", "checkerboard-4", lambda: _checkerboard(4), ()),
        Case("nothing", "checkerboard-12", lambda: _checkerboard(12), ()),
        Case("nothing", "finders-only", _finders_only, ()),
        Case("nothing", "scrambled-L", lambda: _scrambled(URL, "L", 301), ()),
        Case("nothing", "scrambled-H", lambda: _scrambled(WORDS, "H", 302), ()),
        Case("nothing", "tiny", lambda: np.zeros((3, 2), dtype=np.uint8) + 128, ()),
    ]


def _plain_cases():
    return [Case("plain", f"v{v}-{e}", lambda v=v, e=e: symbol(URL, e, version=v), (URL,))
            for v, e in ((3, "L"), (3, "H"), (7, "Q"), (15, "M"), (40, "L"))]


def _mixed(seed):
    """One picture with ills drawn at random from a seed: a symbol of a text,
    level and scale, then each ill with its chance, in a camera's order."""
    import random
    rng = random.Random(seed)
    text = rng.choice([URL, WORDS, LONG, NUMBER, "HELLO", "x" * 200])
    error, scale = rng.choice("LMQH"), rng.choice([2, 3, 4, 5, 6, 8])

    def make():
        r = random.Random(seed * 7919)
        p = symbol(text, error, scale=scale)
        if r.random() < 0.6:
            p = rotate(p, r.uniform(0, 360))
        if r.random() < 0.3:
            p = perspective(pad(p, 20), tuple((r.uniform(-0.1, 0.1), r.uniform(-0.1, 0.1)) for _ in range(4)))
        if r.random() < 0.4:
            p = blur(p, r.uniform(0.1, 0.5) * scale)
        if r.random() < 0.3:
            p = gaussian_noise(p, r.uniform(5, 50), seed)
        if r.random() < 0.3:
            dark = r.randint(0, 150)
            p = contrast(p, dark, min(255, dark + r.randint(15, 100)))
        if r.random() < 0.3:
            p = gradient(p, 1.0, r.uniform(0.2, 0.8), r.uniform(0, 360))
        if r.random() < 0.3:
            p = jpeg(p, r.randint(8, 40))
        if r.random() < 0.15:
            p = invert(p)
        return p

    return Case("mixed", f"seed{seed}", make, (text,), False)


def _mixed_cases():
    """Pictures with several ills at once, drawn from fixed seeds: no case
    has to read, but none may give a wrong text, and over all of them a
    reader should read what zbar reads."""
    return [_mixed(seed) for seed in range(1, 241)]


CASES = [case for make in (_plain_cases, _rotation_cases, _perspective_cases, _blur_cases, _motion_cases, _noise_cases,
                           _jpeg_cases, _contrast_cases, _light_cases, _inverted_cases, _mirrored_cases,
                           _small_module_cases, _several_cases, _curvature_cases, _occlusion_cases,
                           _nothing_cases, _mixed_cases) for case in make()]
KINDS = list(dict.fromkeys(case.kind for case in CASES))
