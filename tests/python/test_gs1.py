"""FNC1 symbols from Python: gs1=True and fnc1_second give the tool's symbol
for the same data, and malformed GS1 data or indicators raise EncodeError
with the library's message."""

import pytest
import tessera


def _grid_text(code):
    return "".join("".join("X" if dark else "." for dark in row) + "\n" for row in code.matrix)


@pytest.mark.parametrize(
    "data, options, tool_options",
    [
        ("(01)09521234543213(10)ABC12(21)xyz", {"gs1": True}, ["--gs1"]),
        ("(10)AB%C(17)250101", {"gs1": True}, ["--gs1"]),
        ("AB%C", {"fnc1_second": "a"}, ["--fnc1-second", "a"]),
        ("123", {"fnc1_second": "07"}, ["--fnc1-second", "07"]),
    ],
)
def test_grid_equals_the_tools(tool, data, options, tool_options):
    code = tessera.QRCode(data, **options)
    assert _grid_text(code) == tool(data, "txt", *tool_options).decode()
    assert _grid_text(code) != _grid_text(tessera.QRCode(data)), "FNC1 changes the symbol"
    assert code.data == data


@pytest.mark.parametrize(
    "data, message",
    [
        ("(01)09521234543214", "GS1 data: AI (01) has the check digit 4, the digits before it give 3."),
        ("(10)A B", 'GS1 data: AI (10) cannot carry " " (character 2 of its data).'),
        ("(05)1", "GS1 data: unknown AI (05)."),
        ("(21)\u00e9", "GS1 data: AI (21) cannot carry the byte 0xC3 (character 1 of its data)."),
        ("", "GS1 data is empty: it is written as (AI)data..., e.g. (01)09521234543213."),
    ],
)
def test_malformed_gs1_data_raises_the_librarys_message(data, message):
    with pytest.raises(tessera.EncodeError) as raised:
        tessera.QRCode(data, gs1=True)
    assert str(raised.value) == message


@pytest.mark.parametrize("indicator", ["", "1", "100", "ab", "%", "\u00e9", 7, b"a"])
def test_an_indicator_that_is_no_letter_or_two_digits_is_refused(indicator):
    with pytest.raises(tessera.SettingError, match="fnc1_second must be a letter a-z or A-Z or two digits 00-99"):
        tessera.QRCode("HELLO", fnc1_second=indicator)


def test_gs1_and_fnc1_second_exclude_each_other_and_are_keywords():
    with pytest.raises(tessera.SettingError, match="gs1 and fnc1_second exclude each other"):
        tessera.QRCode("(20)12", gs1=True, fnc1_second="a")
    with pytest.raises(TypeError):
        tessera.QRCode("(20)12", "auto", 4, False, True)  # gs1 after micro, by keyword only
