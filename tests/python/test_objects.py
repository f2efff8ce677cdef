"""QRCode as a Python value: equality and hash by symbol, pickling, and what
a notebook or a web page shows of it (Jupyter reprs, inline SVG, data URIs)."""

import base64
import copy
import pickle
import urllib.parse
import xml.dom.minidom

import pytest
import tessera

# Pairs that are the same symbol although they were asked for differently,
# and pairs that differ in one thing only.
SAME = [
    (lambda: tessera.QRCode("HELLO WORLD"), lambda: tessera.QRCode("HELLO WORLD", encoding="alphanumeric")),
    (lambda: tessera.QRCode("x", quiet_zone=2), lambda: tessera.QRCode("x", border=2)),
    (lambda: tessera.QRCode(b"abc"), lambda: tessera.QRCode("abc", encoding="iso-8859-1")),
    (lambda: tessera.QRCode("HELLO", mask=None), lambda: tessera.QRCode("HELLO", mask=tessera.QRCode("HELLO").mask)),
    (lambda: tessera.QRCode("HELLO", error="H", boost_error=True), lambda: tessera.QRCode("HELLO", error="H")),
]
DIFFERENT = [
    (lambda: tessera.QRCode("HELLO"), lambda: tessera.QRCode("HELLP")),
    (lambda: tessera.QRCode("HELLO"), lambda: tessera.QRCode("HELLO", error="M")),
    (lambda: tessera.QRCode("HELLO", mask=1), lambda: tessera.QRCode("HELLO", mask=2)),
    (lambda: tessera.QRCode("HELLO"), lambda: tessera.QRCode("HELLO", version=2)),
    (lambda: tessera.QRCode("HELLO"), lambda: tessera.QRCode("HELLO", quiet_zone=3)),
    (lambda: tessera.QRCode("HELLO"), lambda: tessera.QRCode(b"HELLO")),  # alphanumeric against byte
]


@pytest.mark.parametrize("first, second", SAME)
def test_the_same_symbol_is_equal_and_hashes_alike(first, second):
    a, b = first(), second()
    assert a == b and not a != b and hash(a) == hash(b)
    assert len({a, b}) == 1


@pytest.mark.parametrize("first, second", DIFFERENT)
def test_symbols_that_differ_are_unequal(first, second):
    a, b = first(), second()
    assert a != b and not a == b
    assert len({a, b}) == 2


def test_a_qrcode_equals_nothing_but_a_qrcode():
    code = tessera.QRCode("HELLO")
    assert code != "HELLO" and code != bytes(code) and code != code.matrix and code != None  # noqa: E711


@pytest.mark.parametrize("code", [
    tessera.QRCode("HELLO WORLD"),
    tessera.QRCode("Grüße \U0001F600 \ud800", encoding="utf-8-bom", quiet_zone=0),
    tessera.QRCode(bytes(range(256)), error="q"),
    tessera.QRCode("HELLO", version=7, mask=3, boost_error=True),
    tessera.QRCode("HELLO", version="5-M"),
    tessera.QRCode("東京都 03-1234-5678", optimize=True, eci=True, error="H"),
    tessera.QRCode("", encoding="utf-8"),
])
@pytest.mark.parametrize("protocol", [0, pickle.HIGHEST_PROTOCOL])
def test_pickling_gives_an_equal_object_with_the_same_settings(code, protocol):
    back = pickle.loads(pickle.dumps(code, protocol))
    assert type(back) is tessera.QRCode and back == code and hash(back) == hash(code)
    assert (back.data, back.encoding, back.quiet_zone, back.designator, back.mask, back.mode) == \
        (code.data, code.encoding, code.quiet_zone, code.designator, code.mask, code.mode)
    assert back._choices == code._choices  # a fixed version stays fixed, a minimum a minimum
    assert copy.deepcopy(code) == code and copy.copy(code) == code


def test_a_subclass_pickles_as_itself():
    back = pickle.loads(pickle.dumps(Labelled("HELLO", error="Q")))
    assert type(back) is Labelled and back == Labelled("HELLO", error="Q")


class Labelled(tessera.QRCode):
    __slots__ = ()


def test_svg_inline_is_the_svg_element_alone():
    code = tessera.QRCode("HELLO WORLD")
    inline = code.svg_inline(scale=3, dark="navy")
    assert inline.startswith("<svg") and "<?xml" not in inline and "<!DOCTYPE" not in inline
    assert code.svg(scale=3, dark="navy").endswith(inline)
    document = xml.dom.minidom.parseString(inline).documentElement
    assert (document.tagName, document.getAttribute("width")) == ("svg", str(29 * 3))


def test_data_uris_hold_the_pictures():
    code = tessera.QRCode("HELLO WORLD")
    png = code.png_data_uri(scale=2, light=None)
    head, _, payload = png.partition(",")
    assert head == "data:image/png;base64" and base64.b64decode(payload, validate=True) == code.png(scale=2, light=None)
    svg = code.svg_data_uri(dark="#c00")
    head, _, payload = svg.partition(",")
    assert head == "data:image/svg+xml;charset=utf-8"
    assert not set(payload) & set(' "<>#')  # what a URI or an HTML attribute cannot hold as it is
    assert urllib.parse.unquote(payload) == code.svg_inline(dark="#c00")


def test_jupyter_shows_four_pixels_per_module():
    from IPython.core.formatters import DisplayFormatter  # what a notebook asks objects for

    code = tessera.QRCode("HELLO WORLD", quiet_zone=2)
    shown, _ = DisplayFormatter().format(code)
    assert shown["image/png"] == code.png(scale=4)
    assert shown["image/svg+xml"] == code.svg_inline(scale=4)
    assert 'width="100"' in shown["image/svg+xml"]  # 25 modules
    assert shown["text/plain"] == repr(code)
    empty = tessera.QRCode("", encoding="utf-8")
    shown, _ = DisplayFormatter().format(empty)
    assert sorted(shown) == ["text/plain"]  # no picture to show
    assert empty._repr_png_() is None and empty._repr_svg_() is None  # and no error (the formatter hides them)
