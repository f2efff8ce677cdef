"""Micro QR, GS1, FNC1 in second position and structured-append symbols as
Python values: their designator against segno's (a black box), and pickling,
equality and hash, which carry every setting of the symbol."""

import copy
import pickle

import pytest
import segno
import tessera

# Each a symbol made with a setting besides the package's defaults.
CODES = {
    "micro M1": lambda: tessera.QRCode("1", micro=True),
    "micro M2, level M": lambda: tessera.QRCode("HELLO", micro=True, error="M"),
    "micro auto, own quiet zone": lambda: tessera.QRCode("12345", micro="auto"),
    "micro auto, quiet zone 3": lambda: tessera.QRCode("HELLO", micro="auto", quiet_zone=3),
    "micro auto that is QR": lambda: tessera.QRCode("x" * 40, micro="auto"),
    "gs1": lambda: tessera.QRCode("(01)09521234543213(10)ABC", gs1=True),
    "fnc1 second, letter": lambda: tessera.QRCode("HELLO", fnc1_second="a"),
    "fnc1 second, digits": lambda: tessera.QRCode("HELLO", fnc1_second="07"),
    "structured append part": lambda: tessera.structured_append("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 3, error="M")[1],
    "bytes at a fixed version": lambda: tessera.QRCode(b"\x00\xff", version="5-Q", mask=3),
}
MEMBERS = ("data", "encoding", "quiet_zone", "micro", "version", "designator", "error", "mask", "structured_append",
           "rows", "columns", "_choices")


@pytest.mark.parametrize("make", CODES.values(), ids=CODES.keys())
def test_a_pickled_or_copied_code_is_the_same_symbol_with_the_same_settings(make):
    code = make()
    for other in (pickle.loads(pickle.dumps(code)), copy.deepcopy(code)):
        assert other == code and hash(other) == hash(code)
        assert bytes(other) == bytes(code)
        assert {m: getattr(other, m) for m in MEMBERS} == {m: getattr(code, m) for m in MEMBERS}


@pytest.mark.parametrize(
    "first, second",
    [
        (lambda: tessera.QRCode("12345", micro=True), lambda: tessera.QRCode("12345")),
        (lambda: tessera.QRCode("HELLO", fnc1_second="a"), lambda: tessera.QRCode("HELLO", fnc1_second="b")),
        (lambda: tessera.QRCode("(10)12", gs1=True), lambda: tessera.QRCode("(10)12")),
        (lambda: tessera.structured_append("ABCDEFGH", 2)[0], lambda: tessera.structured_append("ABCDEFGH", 2)[1]),
    ],
    ids=["micro", "indicator", "gs1", "part"],
)
def test_codes_that_differ_in_one_of_these_settings_are_unequal(first, second):
    assert first() != second()


@pytest.mark.parametrize(
    "data, error",
    [("1", None), ("12345", None), ("HELLO", "M"), ("123456789012345", "Q"), ("hello world", "L"), ("A" * 10, "L")],
)
def test_the_designator_of_a_micro_symbol_is_segnos(data, error):
    code = tessera.QRCode(data, micro=True, error=error)
    expected = segno.make_micro(data, error=error, boost_error=False)
    assert (code.micro, code.designator, code.quiet_zone) == (True, expected.designator, 2)
    assert code.columns == len(next(iter(expected.matrix_iter(border=2))))


def test_settings_out_of_range_raise_setting_error_naming_them():
    for arguments, message in [
        ({"micro": "yes"}, "micro must be True, False or 'auto', not 'yes'"),
        ({"fnc1_second": "abc"}, "fnc1_second must be a letter"),
        ({"gs1": True, "fnc1_second": "a"}, "gs1 and fnc1_second exclude each other"),
        ({"micro": True, "border": 101}, "border must be 0 to 100 modules, not 101"),
    ]:
        with pytest.raises(tessera.SettingError, match=message):
            tessera.QRCode("(20)12", **arguments)
    with pytest.raises(TypeError, match="gs1 must be True or False"):
        tessera.QRCode("(20)12", gs1=1)
