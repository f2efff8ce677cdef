#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into fuzz/corpus/NAME/seed-*.

The seeds are small inputs we made, committed beside the regression inputs
(regression-*, which this script never touches); run it again after changing
a seed below. Picture seeds are drawn here and encoded by our own writers in
Python (BMP, PNG, ICO, GIF, TIFF) or by Debian's cjpeg and cwebp.
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

CORPUS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def write(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "seed-" + name), "wb") as f:
        f.write(data)


def utf8_strict():
    seeds = {
        "ascii": b"HELLO WORLD",
        "two-three-four": "é€😀".encode(),
        "limits": "\u0080\u07ff\u0800\uffff\U00010000\U0010ffff".encode(),
        "overlong": b"ok\xc0\xaf",
        "surrogate": b"\xed\xa0\x80",
        "above-max": b"\xf4\x90\x80\x80",
        "truncated": b"abc\xe2\x82",
        "lone-continuation": b"\x80x",
    }
    for name, data in seeds.items():
        write("utf8_strict", name, data)


def capi_utf8():
    # encoding, quiet zone (signed), text
    seeds = {
        "auto": (0, 4, b"HELLO WORLD"),
        "numeric": (1, 0, b"01234567890123456789"),
        "alphanumeric": (2, 2, b"AC-42 $%*+-./:"),
        "latin1": (3, 4, "café".encode()),
        "utf8": (4, 1, "Grüße, 世界".encode()),
        "utf8-bom": (5, 4, "😀".encode()),
        "bad-zone": (0, 0xFF, b"zone -1"),
        "odd-encoding": (200, 4, b"x"),
        "invalid": (4, 4, b"ab\xc3"),
        "empty": (0, 4, b""),
        "long": (0, 4, b"a1" * 1400),
    }
    for name, (encoding, zone, text) in seeds.items():
        write("capi_utf8", name, bytes([encoding, zone]) + text)


def capi_symbol_options():
    # encoding; level, boost, minimum version, fixed version, mask, segments,
    # ECI (signed bytes); text
    seeds = {
        "defaults": (0, (0, 0, 1, 0, -1, 0, 0), "HELLO WORLD"),
        "level-h-mask-3": (0, (3, 0, 1, 0, 3, 0, 0), "https://example.com/?id=1234"),
        "boost": (3, (1, 1, 1, 0, -1, 0, 0), "café"),
        "min-version": (2, (2, 0, 27, 0, 5, 0, 0), "ABC 123"),
        "fixed-too-small": (0, (3, 0, 1, 2, -1, 0, 0), "x" * 60),
        "optimal-kanji-eci": (0, (0, 0, 1, 0, -1, 1, 1), "東京都 100-0005 テスト"),
        "optimal-digits": (0, (1, 0, 1, 0, -1, 1, 0), "a" + "9" * 300 + "b"),
        "out-of-range": (4, (9, 2, 41, -3, 8, 5, -1), "text"),
        "optimal-bom": (5, (0, 1, 9, 0, 0, 1, 0), "12345 Ångström"),
    }
    for name, (encoding, values, text) in seeds.items():
        write("capi_symbol_options", name, bytes([encoding] + [v & 0xFF for v in values]) + text.encode())


def capi_micro():
    # encoding; micro, level, mask, minimum version, fixed version (signed bytes); text
    seeds = {
        "on-m1": (0, (1, 0, -1, 1, 0), "12345"),
        "on-m4-q": (0, (1, 2, 2, 1, 0), "micro"),
        "on-too-long": (0, (1, 0, -1, 1, 0), "1" * 36),
        "on-level-h": (0, (1, 3, -1, 1, 0), "1"),
        "auto-fixed-m2": (2, (2, 1, -1, 1, 2), "AB-12"),
        "auto-to-qr": (0, (2, 0, 5, 1, 0), "https://example.com/"),
        "out-of-range": (4, (3, 9, 8, 0, 41), "x"),
    }
    for name, (encoding, values, text) in seeds.items():
        write("capi_micro", name, bytes([encoding] + [v & 0xFF for v in values]) + text.encode())


def capi_structured_append():
    # encoding; count, level, fixed version, mask (signed bytes, the mask + 1); text
    seeds = {
        "two": (0, (2, 0, 0, 0), "HELLO WORLD STRUCTURED APPEND"),
        "fewest-of-version-1": (0, (0, 1, 1, 4), "x" * 100),
        "sixteen-digits": (1, (16, 3, 0, 8), "1234567890123456"),
        "too-short": (4, (5, 0, 0, 0), "abc"),
        "count-out-of-range": (0, (1, 0, 0, 0), "text"),
        "too-long": (0, (2, 3, 1, 0), "y" * 200),
        "utf8-cut": (4, (3, 2, 0, 2), "abé€x"),
    }
    for name, (encoding, values, text) in seeds.items():
        write("capi_structured_append", name, bytes([encoding] + [v & 0xFF for v in values]) + text.encode())


def command_line():
    seeds = {
        "picture": ["-o", "out.png", "HELLO"],
        "colours": ["--color=#FF0000", "--background", "ffffff", "x"],
        "cluster": ["-s200", "-q2", "-e", "numeric", "--", "-text"],
        "batch": ["--batch", "list.txt", "-o", "dir", "-j4"],
        "types": ["-t", "utf8", "-i", "-", "--encoding=utf-8-bom"],
        "refused": ["--size", "12x", "--nope", "-z"],
        "help": ["-h", "--version"],
        "alpha": ["--color", "#abc8", "--background=transparent", "-d", "300", "--svg-unit", "x"],
        "symbol": ["-lQ", "--boost", "-v", "5", "--mask=3", "--optimize", "--eci", "--scale", "4", "x"],
        "terminal": ["-t", "ansiutf8", "-o", "x.pdf", "--color", "12345678", "-t", "ansi"],
    }
    for name, arguments in seeds.items():
        write("command_line", name, b"\0".join(a.encode() for a in arguments))


def deflate_round_trip():
    def case(row, piece, repeats, payload):
        return struct.pack("<HBB", row, piece, repeats) + payload

    row = bytes([1]) + bytes([0, 0, 0] * 7 + [255, 255, 255] * 7) * 3
    seeds = {
        "text": case(0, 0, 0, b"deflate deflate deflate, a zlib stream " * 8),
        "rows": case(len(row), len(row), 7, row),
        "pieces": case(0, 3, 2, bytes(range(256))),
        "run": case(0, 1, 0, b"\0" * 600),
        "empty": case(0, 0, 0, b""),
        "far-hint": case(40000, 17, 3, bytes((i * 7919) & 0xFF for i in range(3000))),
    }
    for name, data in seeds.items():
        write("deflate_round_trip", name, data)


# --- Pictures -------------------------------------------------------------
# A small test picture: pixel (x, y) as (red, green, blue) and an opacity.

def colour(x, y):
    return ((x * 73 + y * 19) & 0xFF, (x * 29 + y * 101) & 0xFF, (x * 7 + y * 57 + 40) & 0xFF)


def opacity(x, y):
    return (0, 128, 255, 64)[(x + 2 * y) % 4]


def ppm(width, height):
    rows = bytearray()
    for y in range(height):
        for x in range(width):
            rows += bytes(colour(x, y))
    return b"P6\n%d %d\n255\n" % (width, height) + bytes(rows)


def dib_rows(width, height, bits, pixel, top_down=False):
    """Rows in the BMP layout (bottom row first unless top_down), padded to 4 bytes."""
    out = bytearray()
    order = range(height) if top_down else range(height - 1, -1, -1)
    stride = ((width * bits + 31) // 32) * 4
    for y in order:
        row = bytearray()
        if bits >= 8:
            for x in range(width):
                row += pixel(x, y)
        else:
            acc, n = 0, 0
            for x in range(width):
                acc = (acc << bits) | pixel(x, y)
                n += bits
                if n == 8:
                    row.append(acc)
                    acc, n = 0, 0
            if n:
                row.append(acc << (8 - n))
        out += row + bytes(stride - len(row))
    return bytes(out)


def bgr(x, y):
    r, g, b = colour(x, y)
    return bytes((b, g, r))


def bmp(width, height, bits, pixels, palette=b"", compression=0, header_height=None, extra=b""):
    info = struct.pack("<IiiHHIIiiII", 40, width, height if header_height is None else header_height, 1, bits,
                       compression, len(pixels), 2835, 2835, len(palette) // 4, 0)
    offset = 14 + len(info) + len(extra) + len(palette)
    return struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset) + info + extra + palette + pixels


def bmp_seeds():
    grey_palette = b"".join(bytes((i * 17, i * 17, i * 17, 0)) for i in range(16))
    palette256 = b"".join(bytes((i, 255 - i, (i * 3) & 0xFF, 0)) for i in range(256))
    rgb565 = lambda x, y: struct.pack("<H", (colour(x, y)[0] >> 3) << 11 | (colour(x, y)[1] >> 2) << 5 | colour(x, y)[2] >> 3)
    rle8 = bytes([3, 5, 0, 3, 1, 2, 3, 0, 0, 2, 7, 1, 9, 0, 1])  # run, literal, end of line, run, end
    core = struct.pack("<IHHHH", 12, 2, 2, 1, 24)
    core_rows = dib_rows(2, 2, 24, bgr)
    seeds = {
        "24-bit": bmp(3, 2, 24, dib_rows(3, 2, 24, bgr)),
        "32-bit-top-down": bmp(2, 2, 32, dib_rows(2, 2, 32, lambda x, y: bgr(x, y) + b"\xff", True), header_height=-2),
        "8-bit": bmp(4, 3, 8, dib_rows(4, 3, 8, lambda x, y: bytes(((x * 37 + y * 11) & 0xFF,))), palette256),
        "4-bit": bmp(5, 2, 4, dib_rows(5, 2, 4, lambda x, y: (x + y) % 16), grey_palette),
        "1-bit": bmp(9, 2, 1, dib_rows(9, 2, 1, lambda x, y: (x + y) % 2), b"\0\0\0\0\xff\xff\xff\0"),
        "16-bit-bitfields": bmp(3, 3, 16, dib_rows(3, 3, 16, rgb565), compression=3,
                                extra=struct.pack("<III", 0xF800, 0x07E0, 0x001F)),
        "rle8": bmp(3, 2, 8, rle8, palette256[:64], compression=1),
        "rle4": bmp(4, 2, 4, bytes([4, 0x12, 0, 0, 0, 4, 0x12, 0x34, 0, 1]), grey_palette, compression=2),
        "os2": struct.pack("<2sIHHI", b"BM", 14 + 12 + len(core_rows), 0, 0, 26) + core + core_rows,
    }
    for name, data in seeds.items():
        write("picture_bmp", name, data)


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(width, height, depth, colour_type, rows, extra=b"", interlace=0):
    """rows: the raw scanlines (filter byte included) of the whole picture, or of every Adam7 pass."""
    header = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, interlace)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + extra +
            png_chunk(b"IDAT", zlib.compress(rows, 9)) + png_chunk(b"IEND", b""))


def png_rows(width, height, pixel, filter_type=0):
    out = bytearray()
    for y in range(height):
        out.append(filter_type)
        for x in range(width):
            out += pixel(x, y)
    return bytes(out)


def adam7_rows(width, height, pixel):
    passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
    out = bytearray()
    for x0, y0, dx, dy in passes:
        xs = range(x0, width, dx)
        for y in range(y0, height, dy):
            if xs:
                out.append(0)
                for x in xs:
                    out += pixel(x, y)
    return bytes(out)


def png_seeds():
    rgb = lambda x, y: bytes(colour(x, y))
    rgba = lambda x, y: bytes(colour(x, y) + (opacity(x, y),))
    grey = lambda x, y: bytes((colour(x, y)[0],))
    grey_alpha = lambda x, y: bytes((colour(x, y)[1], opacity(x, y)))
    black_alpha = lambda x, y: bytes((0, opacity(x, y)))
    rgb16 = lambda x, y: b"".join(struct.pack(">H", c * 257) for c in colour(x, y))
    palette = png_chunk(b"PLTE", b"".join(bytes(colour(i, 0)) for i in range(8)))
    seeds = {
        "grey": png(5, 4, 8, 0, png_rows(5, 4, grey)),
        "grey-1-bit": png(9, 2, 1, 0, png_rows(2, 2, lambda x, y: bytes((0b10110010 >> y,))), b""),
        "colour": png(5, 4, 8, 2, png_rows(5, 4, rgb, 1)),
        "colour-16-bit": png(3, 2, 16, 2, png_rows(3, 2, rgb16)),
        "palette-trns": png(4, 3, 8, 3, png_rows(4, 3, lambda x, y: bytes(((x + y) % 8,))),
                            palette + png_chunk(b"tRNS", bytes((0, 128, 255)))),
        "grey-alpha": png(5, 4, 8, 4, png_rows(5, 4, grey_alpha)),
        "grey-alpha-all-black": png(5, 4, 8, 4, png_rows(5, 4, black_alpha)),
        "colour-alpha": png(5, 4, 8, 6, png_rows(5, 4, rgba, 2)),
        "colour-alpha-interlaced": png(9, 9, 8, 6, adam7_rows(9, 9, rgba), interlace=1),
        "truncated": png(5, 4, 8, 2, png_rows(5, 4, rgb))[:60],
    }
    for name, data in seeds.items():
        write("picture_png", name, data)


def run(command, data=None):
    return subprocess.run(command, input=data, stdout=subprocess.PIPE, check=True).stdout


def jpeg_seeds():
    picture = ppm(16, 8)
    baseline = run(["cjpeg", "-quality", "90"], picture)
    # An Adobe (APP14) segment in place of the JFIF one, right after the start of image.
    assert baseline[2:4] == b"\xff\xe0"
    app0_length = struct.unpack(">H", baseline[4:6])[0]
    adobe = b"\xff\xee" + struct.pack(">H", 14) + b"Adobe" + bytes((0, 100, 0, 0, 0, 0, 1))
    seeds = {
        "baseline": baseline,
        "progressive": run(["cjpeg", "-progressive", "-quality", "75"], picture),
        "grey": run(["cjpeg", "-grayscale"], picture),
        "arithmetic": run(["cjpeg", "-arithmetic", "-sample", "1x1"], picture),
        "restart": run(["cjpeg", "-restart", "1B", "-optimize"], ppm(24, 16)),
        "adobe-app14": baseline[:2] + adobe + baseline[4 + app0_length:],
        "truncated": baseline[: len(baseline) * 2 // 3],
    }
    for name, data in seeds.items():
        write("picture_jpeg", name, data)


def lzw(indices, min_code_size):
    """GIF LZW: a clear code, then every index as a literal code, a clear code
    before the table would grow, and the end code."""
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    size = min_code_size + 1
    codes = [clear]
    next_code = end + 1
    for i in indices:
        codes.append(i)
        next_code += 1
        if next_code >= (1 << size) - 1:
            codes.append(clear)
            next_code = end + 1
    codes.append(end)
    out, acc, n = bytearray(), 0, 0
    for code in codes:
        acc |= code << n
        n += size
        while n >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            n -= 8
    if n:
        out.append(acc)
    blocks = bytearray()
    for k in range(0, len(out), 255):
        part = out[k:k + 255]
        blocks += bytes((len(part),)) + part
    return bytes((min_code_size,)) + bytes(blocks) + b"\0"


def gif(width, height, frames, loop=False):
    table = b"".join(bytes(colour(i, 1)) for i in range(8))
    out = b"GIF89a" + struct.pack("<HHBBB", width, height, 0xF2, 0, 0) + table
    if loop:
        out += b"\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"
    for transparent, interlaced in frames:
        if transparent is not None:
            out += b"\x21\xf9\x04" + struct.pack("<BHBB", 1, 10, transparent, 0)
        rows = list(range(height))
        if interlaced:
            rows = list(range(0, height, 8)) + list(range(4, height, 8)) + list(range(2, height, 4)) + list(range(1, height, 2))
        indices = [(x + y) % 8 for y in rows for x in range(width)]
        out += b"\x2c" + struct.pack("<HHHHB", 0, 0, width, height, 0x40 if interlaced else 0) + lzw(indices, 3)
    return out + b"\x3b"


def gif_seeds():
    seeds = {
        "plain": gif(4, 3, [(None, False)]),
        "transparent": gif(5, 5, [(2, False)]),
        "interlaced": gif(6, 9, [(None, True)]),
        "two-frames": gif(4, 4, [(None, False), (1, False)], loop=True),
        "truncated": gif(8, 8, [(None, False)])[:40],
    }
    for name, data in seeds.items():
        write("picture_gif", name, data)


def tiff(width, height, samples, bits, photometric, data, compression=1, extra_tags=()):
    """A little-endian TIFF with one strip."""
    tags = [(256, 3, 1, width), (257, 3, 1, height), (259, 3, 1, compression), (262, 3, 1, photometric),
            (273, 4, 1, 0), (277, 3, 1, samples), (278, 3, 1, height), (279, 4, 1, len(data))]
    tags += list(extra_tags)
    tags.sort()
    blobs = bytearray()
    ifd_offset = 8
    ifd_size = 2 + 12 * (len(tags) + 1) + 4
    blob_base = ifd_offset + ifd_size
    entries = []
    for tag, kind, count, value in tags:
        if isinstance(value, (bytes, bytearray)) and len(value) > 4:
            entries.append((tag, kind, count, struct.pack("<I", blob_base + len(blobs))))
            blobs += value
        elif isinstance(value, (bytes, bytearray)):
            entries.append((tag, kind, count, bytes(value).ljust(4, b"\0")))
        else:
            entries.append((tag, kind, count, struct.pack("<I", value) if kind == 4 else struct.pack("<HH", value, 0)))
    bits_value = struct.pack("<" + "H" * samples, *([bits] * samples))
    entries.append((258, 3, samples, bits_value.ljust(4, b"\0") if len(bits_value) <= 4 else
                    struct.pack("<I", blob_base + len(blobs))))
    if len(bits_value) > 4:
        blobs += bits_value
    entries.sort()
    strip_offset = blob_base + len(blobs)
    ifd = struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        if tag == 273:
            value = struct.pack("<I", strip_offset)
        ifd += struct.pack("<HHI", tag, kind, count) + value
    ifd += struct.pack("<I", 0)
    return b"II*\0" + struct.pack("<I", ifd_offset) + ifd + bytes(blobs) + data


def tiff_seeds():
    rgb = b"".join(bytes(colour(x, y)) for y in range(2) for x in range(3))
    rgba = b"".join(bytes(colour(x, y) + (opacity(x, y),)) for y in range(3) for x in range(3))
    grey = bytes(colour(x, y)[0] for y in range(3) for x in range(4))
    palette = b"".join(struct.pack("<H", (i * 8191) & 0xFFFF) for i in range(3 * 16))
    indices = bytes((((x + y) % 16) << 4) | ((x + y + 1) % 16) for y in range(2) for x in range(2))
    seeds = {
        "rgb": tiff(3, 2, 3, 8, 2, rgb),
        "rgba": tiff(3, 3, 4, 8, 2, rgba, extra_tags=[(338, 3, 1, 2)]),
        "grey": tiff(4, 3, 1, 8, 1, grey),
        "palette-4-bit": tiff(4, 2, 1, 4, 3, indices, extra_tags=[(320, 3, 48, palette)]),
        "deflate": tiff(3, 2, 3, 8, 2, zlib.compress(rgb), compression=8),
        "truncated": tiff(3, 2, 3, 8, 2, rgb)[:-4],
    }
    for name, data in seeds.items():
        write("picture_tiff", name, data)


def rgba_png(width, height):
    return png(width, height, 8, 6, png_rows(width, height, lambda x, y: bytes(colour(x, y) + (opacity(x, y),))))


def webp_seeds():
    with tempfile.TemporaryDirectory() as folder:
        def cwebp(name, source, *options):
            path = os.path.join(folder, name)
            with open(path, "wb") as f:
                f.write(source)
            run(["cwebp", "-quiet", *options, path, "-o", path + ".webp"])
            with open(path + ".webp", "rb") as f:
                return f.read()

        seeds = {
            "lossless-alpha": cwebp("a.png", rgba_png(6, 5), "-lossless"),
            "lossy-alpha": cwebp("b.png", rgba_png(6, 5), "-q", "50"),
            "lossless": cwebp("c.ppm", ppm(7, 3), "-lossless"),
            "lossy": cwebp("d.ppm", ppm(16, 16), "-q", "80"),
        }
    seeds["truncated"] = seeds["lossy"][: len(seeds["lossy"]) // 2]
    for name, data in seeds.items():
        write("webp", name, data)


def icon(entries, kind=1):
    """entries: (width byte, height byte, bit count, image data)."""
    out = struct.pack("<HHH", 0, kind, len(entries))
    offset = 6 + 16 * len(entries)
    body = b""
    for width, height, bits, data in entries:
        out += struct.pack("<BBBBHHII", width, height, 0, 0, 1, bits, len(data), offset + len(body))
        body += data
    return out + body


def icon_bitmap(size, bits, palette=b""):
    pixel = {
        24: bgr,
        32: lambda x, y: bgr(x, y) + bytes((opacity(x, y),)),
        8: lambda x, y: bytes(((x + y) % 256,)),
        4: lambda x, y: (x + y) % 16,
        1: lambda x, y: (x ^ y) & 1,
    }[bits]
    colours = dib_rows(size, size, bits, pixel)
    mask = dib_rows(size, size, 1, lambda x, y: 1 if (x < size // 4 and y < size // 2) else 0)
    info = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, bits, 0, len(colours) + len(mask), 0, 0,
                       len(palette) // 4, 0)
    return info + palette + colours + mask


def icon_seeds():
    palette256 = b"".join(bytes((i, i, 255 - i, 0)) for i in range(256))
    palette16 = palette256[: 16 * 4]
    seeds = {
        "24-bit-32": icon([(32, 32, 24, icon_bitmap(32, 24))]),
        "32-bit-16": icon([(16, 16, 32, icon_bitmap(16, 32))]),
        "8-bit-16": icon([(16, 16, 8, icon_bitmap(16, 8, palette256))]),
        "4-bit-8": icon([(8, 8, 4, icon_bitmap(8, 4, palette16))]),
        "1-bit-8": icon([(8, 8, 1, icon_bitmap(8, 1, b"\0\0\0\0\xff\xff\xff\0"))]),
        "png-entry": icon([(5, 4, 32, rgba_png(5, 4))]),
        "two-entries": icon([(8, 8, 24, icon_bitmap(8, 24)), (16, 16, 32, icon_bitmap(16, 32))]),
        "cursor": icon([(8, 8, 24, icon_bitmap(8, 24))], kind=2),
        "lying-size": icon([(16, 16, 24, icon_bitmap(16, 24)[:300])]),
        # 32 bits without the mask, as some programs write them: the alpha bytes give the opacity.
        "32-bit-no-mask": icon([(16, 16, 32, icon_bitmap(16, 32)[: 40 + 16 * 16 * 4])]),
        "shorter-than-its-header": icon([(16, 16, 32, icon_bitmap(16, 32)[:20])]),
    }
    for name, data in seeds.items():
        write("icon_reader", name, data)


def picture_load_seeds():
    seeds = {
        "one-byte": b"\x89",
        "big-endian-tiff": b"MM\0*\0\0\0\x08\0\0",
        "unknown": b"PK\x03\x04",
    }
    for name, data in seeds.items():
        write("picture_load", name, data)

def debug_view_record(kind, pid, tid, title, text, module=0x7FF612340000):
    """A debug message record: sizes in bytes, UTF-16LE texts, the tag, the module."""
    t = title.encode("utf-16-le", "surrogatepass")
    x = text.encode("utf-16-le", "surrogatepass")
    return (struct.pack("<iIII", kind, pid, tid, len(t)) + t + struct.pack("<I", len(x)) + x
            + struct.pack("<IQ", 0x1F1E352C, module))


def debug_view_chunks(record, buffer_size):
    """The buffer fills a writer makes: the size and the first bytes, then the rest."""
    data = struct.pack("<I", len(record)) + record
    chunks = [data[i:i + buffer_size] for i in range(0, len(data), buffer_size)]
    return b"".join(b"\x00" + c.ljust(buffer_size, b"\xcc") for c in chunks)


def debug_view():
    small = debug_view_record(7, 11, 12, "Instance info log", "Instance shared procs are obtained")
    report = debug_view_record(2, 4242, 4343, "Raising exception EOSError",
                               "Access denied\r\nCall stack:\r\n  0x00401000\r\n" + "\U0001f600 caf\u00e9")
    lone = debug_view_record(10, 1, 2, "t\r\nt", "\ud800x")
    seeds = {
        # buffer 4 + 60 bytes, the real record limit
        "small-one-chunk": bytes([60, 255]) + debug_view_chunks(small, 64),
        "report-in-chunks": bytes([28, 255]) + debug_view_chunks(report, 32),
        "two-in-a-row": bytes([60, 255]) + debug_view_chunks(small, 64) + debug_view_chunks(report, 64),
        # the writer of report goes after its first chunk; small comes whole after it
        "writer-gone": bytes([28, 255]) + debug_view_chunks(report, 32)[:33] + b"\xf0"
                       + debug_view_chunks(small, 32),
        # a record above a limit of 64 bytes, then one within it
        "above-limit": bytes([28, 8]) + debug_view_chunks(report, 32) + debug_view_chunks(lone, 32),
        "wrong-tag": bytes([60, 255]) + debug_view_chunks(small[:-12] + b"\0\0\0\0" + small[-8:], 64),
        "size-too-big": bytes([12, 255]) + b"\x00" + struct.pack("<I", 0xFFFFFFFF) + b"\x01" * 12,
        "empty-record": bytes([0, 255]) + b"\x00\x00\x00\x00\x00",
    }
    for name, data in seeds.items():
        write("debug_view", name, data)


def tessera(*arguments):
    """The bytes the tessera tool writes to standard output (TESSERA_CLI, or the release build's)."""
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    program = os.environ.get("TESSERA_CLI", os.path.join(root, "build", "release", "tools", "tessera"))
    return subprocess.run([program, "-o", "-", *arguments], check=True, stdout=subprocess.PIPE).stdout


def grid_bits(text_grid):
    """A grid of tessera -t text ('X' dark, '.' light) as bits, most significant first, row by row."""
    cells = [c == "X" for line in text_grid.decode().splitlines() for c in line]
    data = bytearray((len(cells) + 7) // 8)
    for i, dark in enumerate(cells):
        if dark:
            data[i // 8] |= 0x80 >> (i % 8)
    return len(text_grid.decode().splitlines()), bytes(data)


def decoder_seeds():
    # Grids: kind byte 0, side byte (side = 21 + 4 * byte for the symbol sides), flags, modules.
    for name, arguments in {
        "grid-v1-hello": ["HELLO WORLD"],
        "grid-v2-m-mask3": ["-l", "M", "--mask", "3", "https://example.com/"],
        "grid-v7-version-bits": ["-v", "7", "version information"],
        "grid-kanji-eci": ["--optimize", "--eci", "\u65e5\u672c 2027 ABC"],
    }.items():
        side, bits = grid_bits(tessera("-t", "text", "-q", "0", *arguments))
        write("decoder", name, bytes([0, (side - 21) // 4, 1]) + bits)
    side, bits = grid_bits(tessera("-t", "text", "-q", "0", "HELLO WORLD"))
    write("decoder", "grid-bad-side", bytes([0, 160 + side - 1, 0]) + bits)
    # Pictures: kind byte 1, flags (bit 0 light on dark, bit 1 mirrored, bit 4 raw grey), then the picture.
    write("decoder", "picture-bmp-scale-1", bytes([1, 3]) + tessera("-t", "bmp", "--scale", "1", "-q", "1", "HELLO"))
    write("decoder", "picture-png-scale-2", bytes([1, 3]) + tessera("-t", "png", "--scale", "2", "-q", "2", "A1"))
    write("decoder", "picture-png-inverted",
          bytes([1, 1]) + tessera("-t", "png", "--scale", "2", "--color", "white", "--background", "black", "Q"))
    text = tessera("-t", "text", "-q", "1", "GREY")
    rows = text.decode().splitlines()
    grey = bytes(0 if c == "X" else 255 for line in rows for c in line)
    write("decoder", "grey-scale-1", bytes([1, 16 | 3]) + struct.pack("<H", len(rows[0]) - 1) + grey)


def main():
    if sys.argv[1:] == ["decoder"]:  # only the seeds made with the built tool
        decoder_seeds()
        return 0
    utf8_strict()
    capi_utf8()
    capi_symbol_options()
    capi_micro()
    capi_structured_append()
    command_line()
    deflate_round_trip()
    bmp_seeds()
    png_seeds()
    jpeg_seeds()
    gif_seeds()
    tiff_seeds()
    webp_seeds()
    icon_seeds()
    picture_load_seeds()
    debug_view()
    decoder_seeds()
    return 0


if __name__ == "__main__":
    sys.exit(main())
