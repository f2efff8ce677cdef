"""Colours as the pictures' arguments take them: 0xRRGGBB, '#rgb', '#rrggbb',
'#rrggbbaa', (r, g, b), a CSS colour name, or None (transparent)."""

import re

from ._tessera import SettingError

# The sixteen colours of HTML 4 and CSS 1, with their CSS 3 other names, and orange.
NAMES = {
    "black": 0x000000, "silver": 0xC0C0C0, "gray": 0x808080, "grey": 0x808080, "white": 0xFFFFFF,
    "maroon": 0x800000, "red": 0xFF0000, "purple": 0x800080, "fuchsia": 0xFF00FF, "magenta": 0xFF00FF,
    "green": 0x008000, "lime": 0x00FF00, "olive": 0x808000, "yellow": 0xFFFF00, "navy": 0x000080,
    "blue": 0x0000FF, "teal": 0x008080, "aqua": 0x00FFFF, "cyan": 0x00FFFF, "orange": 0xFFA500,
}
_HEX = re.compile(r"#([0-9a-f]{3}|[0-9a-f]{6}|[0-9a-f]{8})", re.IGNORECASE)
_FORMS = "a name, '#rgb', '#rrggbb', '#rrggbbaa', (r, g, b), 0xRRGGBB or None (transparent)"


def color_value(value, name, transparent_rgb):
    """(0xRRGGBB, alpha 0 to 255) of value; None and 'transparent' give
    transparent_rgb with alpha 0."""
    if value is None:
        return transparent_rgb, 0
    if isinstance(value, str):
        return _from_text(value, name, transparent_rgb)
    if isinstance(value, tuple):
        if len(value) != 3 or not all(isinstance(c, int) and not isinstance(c, bool) and 0 <= c <= 255
                                      for c in value):
            raise SettingError(f"{name} as a tuple must be (r, g, b) of ints 0 to 255, not {value!r}")
        red, green, blue = value
        return (red << 16) | (green << 8) | blue, 255
    if isinstance(value, int) and not isinstance(value, bool):
        if not 0 <= value <= 0xFFFFFF:
            raise SettingError(f"{name} must be 0x000000 to 0xFFFFFF (0xRRGGBB), not {value}")
        return value, 255
    raise TypeError(f"{name} must be {_FORMS}, not {type(value).__name__}")


def _from_text(text, name, transparent_rgb):
    key = text.strip().lower()
    if key == "transparent":
        return transparent_rgb, 0
    if key in NAMES:
        return NAMES[key], 255
    match = _HEX.fullmatch(key)
    if not match:
        raise SettingError(f"{name} {text!r} is not a colour: give {_FORMS}")
    digits = match.group(1)
    if len(digits) == 3:
        digits = "".join(digit * 2 for digit in digits)
    if len(digits) == 8:
        return int(digits[:6], 16), int(digits[6:], 16)
    return int(digits, 16), 255
