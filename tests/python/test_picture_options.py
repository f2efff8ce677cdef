"""The pictures' settings as segno's users give them: scale, border, dark and
light in every colour form, transparency, dpi, omitsize, and saves to text
streams. PNGs are read back by Pillow; vector pictures are compared with
their own defaults and the C API's."""

import io
import re

import pytest
import tessera
from conftest import pixels
from PIL import Image

TEXT = "HELLO WORLD"
CODE = tessera.QRCode(TEXT)


def module_pixels(code, scale, border, dark, light):
    """Rows of pixels of the symbol framed by border modules, each module scale x scale."""
    q = code.quiet_zone
    symbol = [row[q:len(row) - q] for row in code.matrix[q:len(code.matrix) - q]]
    side = len(symbol) + 2 * border
    modules = [[False] * side for _ in range(border)]
    modules += [[False] * border + list(row) + [False] * border for row in symbol]
    modules += [[False] * side for _ in range(border)]
    return [[dark if cell else light for cell in row for _ in range(scale)] for row in modules for _ in range(scale)]


@pytest.mark.parametrize("text, quiet_zone, scale, border", [
    (TEXT, 4, 1, None),
    (TEXT, 4, 7, None),
    (TEXT, 4, 3, 0),
    ("x" * 300, 2, 2, 10),
    ("x" * 2953, 4, 1, 1),   # version 40
])
@pytest.mark.parametrize("kind", ["png", "bmp"])
def test_scale_makes_every_module_whole(text, quiet_zone, scale, border, kind):
    code = tessera.QRCode(text, quiet_zone=quiet_zone)
    picture = getattr(code, kind)(scale=scale, border=border)
    expected = module_pixels(code, scale, quiet_zone if border is None else border, (0, 0, 0), (255, 255, 255))
    assert pixels(picture) == expected


@pytest.mark.parametrize("kind", ["png", "bmp", "svg", "eps"])
@pytest.mark.parametrize("border", [0, 1, 9])
def test_a_pictures_border_is_the_quiet_zone_it_would_have_had(kind, border):
    framed = tessera.QRCode(TEXT, quiet_zone=border)
    assert getattr(CODE, kind)(size=150, border=border) == getattr(framed, kind)(size=150)
    assert getattr(CODE, kind)(scale=3, border=border) == getattr(framed, kind)(size=framed.columns * 3)


@pytest.mark.parametrize("value, same_as", [
    ("#123456", 0x123456),
    ("#ABCDEF", 0xABCDEF),
    ("#abc", 0xAABBCC),
    (" #FFF ", 0xFFFFFF),
    ((18, 52, 86), 0x123456),
    ("navy", 0x000080),
    ("Orange", 0xFFA500),
    ("grey", 0x808080),
    ("#123456ff", 0x123456),  # opaque
])
@pytest.mark.parametrize("kind", ["png", "svg"])
def test_every_colour_form_is_its_0xrrggbb(value, same_as, kind):
    make = getattr(CODE, kind)
    assert make(dark=value) == make(color=same_as)
    assert make(light=value, dark="white") == make(background=same_as, color=0xFFFFFF)


@pytest.mark.parametrize("settings, light_pixel, dark_pixel, mode", [
    (dict(light=None), (255, 255, 255, 0), (0, 0, 0, 255), "RGB"),
    (dict(light="transparent", dark="navy"), (255, 255, 255, 0), (0, 0, 128, 255), "RGB"),
    (dict(dark=None), (255, 255, 255, 255), (0, 0, 0, 0), "RGB"),
    (dict(dark="#ff000080"), (255, 255, 255, 255), (255, 0, 0, 128), "P"),
    (dict(dark=None, light=None), (255, 255, 255, 0), (0, 0, 0, 0), "P"),
    # A transparent colour the same as the other must not take the other along.
    (dict(dark="white", light=None), (0, 0, 0, 0), (255, 255, 255, 255), "RGB"),
    (dict(dark=None, light="black"), (0, 0, 0, 255), (255, 255, 255, 0), "RGB"),
])
def test_transparent_colours_read_back_with_their_opacity(settings, light_pixel, dark_pixel, mode):
    picture = CODE.png(scale=2, **settings)
    with Image.open(io.BytesIO(picture)) as image:
        assert image.mode == mode
        rgba = image.convert("RGBA")
        assert rgba.getpixel((0, 0)) == light_pixel  # quiet zone
        assert rgba.getpixel((8, 8)) == dark_pixel  # the finder's corner
        assert set(rgba.getdata()) == {light_pixel, dark_pixel}


def test_a_transparent_background_leaves_it_out_of_svg_and_eps():
    assert "<rect" in CODE.svg() and "<rect" not in CODE.svg(light=None)
    assert "0 0 29 29 rectfill" in CODE.eps() and "0 0 29 29 rectfill" not in CODE.eps(light=None)
    assert "opacity" in CODE.svg(dark="#00000080")


@pytest.mark.parametrize("dpi", [72, 300, 1000000])
def test_dpi_is_the_pngs_resolution(dpi):
    with Image.open(io.BytesIO(CODE.png(dpi=dpi))) as image:
        assert image.info["dpi"] == pytest.approx((dpi, dpi), rel=1e-3)
    with Image.open(io.BytesIO(CODE.png())) as image:
        assert "dpi" not in image.info
    sink = io.BytesIO()
    CODE.save(sink, dpi=dpi)
    assert sink.getvalue() == CODE.png(dpi=dpi)


def test_omitsize_leaves_width_and_height_out_of_the_svg():
    free = CODE.svg(omitsize=True)
    opening = free[:free.index(">")]
    assert 'viewBox="0 0 29 29"' in opening and "width=" not in opening and "height=" not in opening
    assert re.sub(r' width="200" height="200"', "", CODE.svg()) == free


def test_save_to_a_text_stream_writes_svg_and_eps_as_str(tmp_path):
    for kind in ("svg", "eps"):
        text = io.StringIO()
        CODE.save(text, kind=kind, scale=2, light=None)
        assert text.getvalue() == getattr(CODE, kind)(scale=2, light=None)
    with open(tmp_path / "code.eps", "w", encoding="ascii") as file:  # kind from the name
        CODE.save(file)
    assert (tmp_path / "code.eps").read_text() == CODE.eps()


@pytest.mark.parametrize("kind", [None, "png", "bmp"])
def test_a_binary_picture_into_a_text_stream_is_refused_before_anything_is_written(kind):
    text = io.StringIO("kept")
    with pytest.raises(TypeError, match="picture is bytes"):
        CODE.save(text, kind=kind)
    assert text.getvalue() == "kept"


def test_save_to_a_path_takes_the_same_settings(tmp_path):
    target = tmp_path / "code.png"
    CODE.save(target, scale=3, border=1, dark="#123", light=None, dpi=96)
    assert target.read_bytes() == CODE.png(scale=3, border=1, dark="#123", light=None, dpi=96)
    CODE.save(tmp_path / "code.svg", omitsize=True, dark="red")
    assert (tmp_path / "code.svg").read_text() == CODE.svg(omitsize=True, dark="red")


def test_positional_size_and_colours_stay_as_they_were():
    assert CODE.png(120, 0xFF0000, 0x00FF00) == CODE.png(size=120, dark="red", light="lime")
    assert CODE.bmp(120) == CODE.bmp(size=120, color=0, background=0xFFFFFF)


ALL_KINDS = ("png", "svg", "eps")
TOOL_CASES = [
    (TEXT, ["--scale", "6", "-q", "2"], dict(quiet_zone=2), dict(scale=6), ALL_KINDS),
    (TEXT, ["-l", "H", "--mask", "3"], dict(error="H", mask=3), {}, ALL_KINDS),
    ("a" + "9" * 300, ["-l", "Q", "--optimize", "-v", "12"], dict(error="Q", optimize=True, version=12), {}, ALL_KINDS),
    ("Grüße 日本", ["--eci", "--boost"], dict(eci=True, boost_error=True), {}, ALL_KINDS),
    (TEXT, ["--background", "transparent", "--color", "#036"], {}, dict(light=None, dark="#036"), ALL_KINDS),
    (TEXT, ["-d", "300", "--color", "00008080"], {}, dict(dpi=300, dark="#00008080"), ("png",)),
    (TEXT, ["--color", "00008080"], {}, dict(dark="#00008080"), ("svg",)),  # EPS has no partial opacity
    (TEXT, ["--svg-unit", "--background", "#ff0"], {}, dict(omitsize=True, light="#ff0"), ("svg",)),
]


@pytest.mark.parametrize("text, options, symbol, picture, kind",
                         [(*case[:4], kind) for case in TOOL_CASES for kind in case[4]])
def test_options_make_the_tools_bytes(tool, text, options, symbol, picture, kind):
    made = getattr(tessera.QRCode(text, **symbol), kind)(**picture)
    assert (made.encode("ascii") if isinstance(made, str) else made) == tool(text, kind, *options)
