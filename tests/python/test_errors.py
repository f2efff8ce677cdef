"""Failures: which exception, with what message, and nothing left behind."""

import io
import re

import pytest
import tessera

TOO_LONG = "x" * 2954  # one byte more than version 40 holds
E_UNEXPECTED = 0x8000FFFF


def test_a_text_that_fits_no_symbol_raises_encode_error_with_the_librarys_message(capi):
    with pytest.raises(tessera.EncodeError) as raised:
        tessera.QRCode(TOO_LONG)
    error = raised.value
    assert isinstance(error, tessera.Error) and isinstance(error, ValueError)
    assert str(error) == capi.grid(TOO_LONG, 0, 4)
    assert "2954 bytes" in str(error) and error.hresult == E_UNEXPECTED
    with pytest.raises(tessera.EncodeError, match="7090"):
        tessera.QRCode("1" * 7090, "numeric")


CODE = tessera.QRCode("x")


@pytest.mark.parametrize("make, message", [
    (lambda: tessera.QRCode("x", encoding="utf8"), "unknown encoding 'utf8'"),
    (lambda: tessera.QRCode("x", encoding=6), "encoding 6 is not 0 to 5"),
    (lambda: tessera.QRCode("x", encoding=-1), "encoding -1"),
    (lambda: tessera.QRCode("x", encoding=2**70), "encoding 1180591620717411303424 is not"),
    (lambda: tessera.QRCode(b"x", encoding="utf-8"), "bytes go into the symbol as they are"),
    (lambda: tessera.QRCode("x", quiet_zone=-1), "quiet_zone must be 0 to 100 modules, not -1"),
    (lambda: tessera.QRCode("x", quiet_zone=101), "not 101"),
    (lambda: tessera.QRCode("x", border=101), "border must be 0 to 100 modules, not 101"),
    (lambda: tessera.QRCode("x", error="X"), "error must be 'L', 'M', 'Q' or 'H', not 'X'"),
    (lambda: tessera.QRCode("x", error="LM"), "not 'LM'"),
    (lambda: tessera.QRCode("x", error=""), "not ''"),
    (lambda: tessera.QRCode("x", version=0), "version must be 1 to 40 (the smallest version to use), not 0"),
    (lambda: tessera.QRCode("x", version=41), "not 41"),
    (lambda: tessera.QRCode("x", version="41"), "version '41' is no designator of versions 1 to 40"),
    (lambda: tessera.QRCode("x", version="M4"), "version 'M4' is no designator"),
    (lambda: tessera.QRCode("x", version="5-X"), "version '5-X'"),
    (lambda: tessera.QRCode("x", version="5-M", error="H"), "version '5-M' names level M, error names H"),
    (lambda: tessera.QRCode("x", mask=8), "mask must be 0 to 7, not 8"),
    (lambda: tessera.QRCode("x", mask=-1), "not -1"),
    (lambda: CODE.png(size=0), "size must be 1 to 26754 pixels, not 0"),
    (lambda: CODE.bmp(size=26755), "not 26755"),
    (lambda: CODE.png(size=-5), "not -5"),
    (lambda: CODE.png(size=100, scale=2), "give size or scale, not both"),
    (lambda: CODE.png(scale=0), "scale must be 1 to 922 pixels per module for these 29 modules"),
    (lambda: CODE.png(scale=923), "not 923"),
    (lambda: CODE.png(scale=122, border=100), "scale must be 1 to 121 pixels per module for these 221 modules"),
    (lambda: CODE.svg(border=-1), "border must be 0 to 100 modules, not -1"),
    (lambda: CODE.png(color=-1), "color must be 0x000000 to 0xFFFFFF"),
    (lambda: CODE.bmp(background=0x1000000), "background must be"),
    (lambda: CODE.png(dark="#12345"), "dark '#12345' is not a colour"),
    (lambda: CODE.png(light="ultraviolet"), "light 'ultraviolet' is not a colour"),
    (lambda: CODE.png(dark=(0, 0, 256)), r"dark as a tuple must be (r, g, b) of ints 0 to 255, not (0, 0, 256)"),
    (lambda: CODE.png(dark=(0, 0)), "not (0, 0)"),
    (lambda: CODE.bmp(light=None), "a BMP picture has no transparency"),
    (lambda: CODE.bmp(dark="#00000080"), "a BMP picture has no transparency"),
    (lambda: CODE.png(dpi=0), "dpi must be 1 to 1000000, not 0"),
    (lambda: CODE.save(io.BytesIO(), kind="svg", dpi=300), "dpi is written into PNG pictures only, not SVG"),
    (lambda: CODE.save(io.BytesIO(), kind="gif"), "kind must be 'png', 'bmp', 'svg' or 'eps', not 'gif'"),
])
def test_settings_out_of_range_raise_setting_error_naming_them(make, message):
    with pytest.raises(tessera.SettingError, match=re.escape(message)) as raised:
        make()
    error = raised.value
    assert isinstance(error, ValueError) and isinstance(error, tessera.Error)
    assert not isinstance(error, tessera.EncodeError)  # the text is not at fault
    assert error.hresult is None  # checked before libtessera is asked


@pytest.mark.parametrize("make", [
    lambda: tessera.QRCode(42),
    lambda: tessera.QRCode(["x"]),
    lambda: tessera.QRCode("x", encoding=2.0),
    lambda: tessera.QRCode("x", encoding=True),
    lambda: tessera.QRCode("x", quiet_zone="4"),
    lambda: tessera.QRCode("x", quiet_zone=4, border=4),
    lambda: tessera.QRCode("x", error=1),
    lambda: tessera.QRCode("x", version=2.0),
    lambda: tessera.QRCode("x", version=True),
    lambda: tessera.QRCode("x", mask="1"),
    lambda: tessera.QRCode("x", optimize=1),
    lambda: tessera.QRCode("x", boost_error="yes"),
    lambda: tessera.QRCode("x", eci=None),
    lambda: tessera.QRCode("x", colour=1),
    lambda: CODE.png(size=2.5),
    lambda: CODE.png(scale=1.5),
    lambda: CODE.png(color=0, dark=0),
    lambda: CODE.svg(background="white", light="white"),
    lambda: CODE.png(dark=[0, 0, 0]),
    lambda: CODE.png(dark=0.5),
    lambda: CODE.bmp(dpi=300),
    lambda: CODE.terminal(compact="yes"),
])
def test_arguments_of_the_wrong_type_raise_type_error(make):
    with pytest.raises(TypeError):
        make()


def test_a_failed_construction_leaves_no_half_made_object_behind():
    # The checks run before the object exists: nothing in the traceback to misuse.
    for make in (lambda: tessera.QRCode("x", mask=9), lambda: tessera.QRCode(TOO_LONG)):
        with pytest.raises(tessera.Error) as raised:
            make()
        frames = []
        trace = raised.tb
        while trace:
            frames.append(trace.tb_frame)
            trace = trace.tb_next
        assert not any(isinstance(value, tessera.QRCode) for frame in frames for value in frame.f_locals.values())


def test_a_file_that_cannot_be_written_raises_save_error_and_keeps_what_was_there(tmp_path):
    code = tessera.QRCode("HELLO WORLD")
    blocker = tmp_path / "file"
    blocker.write_bytes(b"keep")
    with pytest.raises(tessera.SaveError) as raised:
        code.save(blocker / "sub" / "x.png")
    error = raised.value
    assert isinstance(error, OSError) and isinstance(error, tessera.Error)
    assert f'"{blocker}"' in str(error) and error.hresult == E_UNEXPECTED
    assert blocker.read_bytes() == b"keep"

    folder = tmp_path / "folder.png"
    folder.mkdir()
    with pytest.raises(tessera.SaveError):
        code.save(folder)
    assert list(folder.iterdir()) == []


def test_a_path_with_a_null_byte_is_refused_before_anything_is_written(tmp_path):
    with pytest.raises(ValueError, match="null byte"):
        tessera.QRCode("HELLO WORLD").save(str(tmp_path / "a.png") + "\0.bmp")
    assert list(tmp_path.iterdir()) == []


def test_a_failed_picture_writes_nothing_to_a_file_object():
    sink = io.BytesIO()
    with pytest.raises(tessera.SettingError):
        tessera.QRCode("HELLO WORLD").save(sink, size=0)
    with pytest.raises(tessera.EncodeError):
        tessera.QRCode("", encoding="utf-8").save(sink)  # nothing to draw
    assert sink.getvalue() == b""


def test_a_file_object_that_fails_raises_save_error_from_its_own():
    class Full:
        def write(self, data):
            raise OSError(28, "No space left on device")

    with pytest.raises(tessera.SaveError, match="No space left") as raised:
        tessera.QRCode("HELLO WORLD").save(Full())
    assert isinstance(raised.value.__cause__, OSError)


def test_an_object_stays_usable_after_a_failure(tmp_path):
    code = tessera.QRCode("HELLO WORLD")
    png = code.png()
    with pytest.raises(tessera.SaveError):
        code.save(tmp_path)  # a folder
    with pytest.raises(tessera.SettingError):
        code.png(size=0)
    assert code.png() == png


@pytest.mark.parametrize("text, arguments, expected", [
    ("HELLO WORLD", {}, "<tessera.QRCode version 1, 29x29 modules, auto, 'HELLO WORLD'>"),
    ("x" * 100, {"quiet_zone": 0}, "<tessera.QRCode version 5, 37x37 modules, auto, '" + "x" * 24 + "'...>"),
    ("", {"encoding": "utf-8"}, "<tessera.QRCode version none, 0x0 modules, utf-8, ''>"),
    ("a'\n\ud800", {"encoding": 4}, "<tessera.QRCode version 1, 29x29 modules, utf-8, \"a'\\n\\ud800\">"),
])
def test_repr_shows_version_size_and_a_preview_of_the_data(text, arguments, expected):
    assert repr(tessera.QRCode(text, **arguments)) == expected


def test_a_setting_libtessera_refuses_is_a_setting_error_with_its_hresult():
    # Below the package's own checks: an opacity of 300 reaches the C API, which says E_INVALIDARG.
    from tessera._tessera import PictureKind
    with pytest.raises(tessera.SettingError) as raised:
        CODE._picture(PictureKind.PNG, (200, 0, 0xFFFFFF, 4, 300, 255, 0, False))
    assert raised.value.hresult == 0x80070057 and str(raised.value)
