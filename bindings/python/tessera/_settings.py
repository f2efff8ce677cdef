"""The arguments of QRCode and of its pictures: their names, forms and ranges,
checked here and turned into the values libtessera's setters take.

A value of the wrong type raises TypeError; a value of the right type out of
its range or in a form not taken raises SettingError, whose message names the
argument as the caller spelt it and what it takes.
"""

import operator
import re

from ._colors import color_value
from ._tessera import SettingError

ENCODINGS = ("auto", "numeric", "alphanumeric", "iso-8859-1", "utf-8", "utf-8-bom")
_ISO_8859_1 = ENCODINGS.index("iso-8859-1")
LEVELS = "LMQH"
SEGMENTS_SINGLE, SEGMENTS_OPTIMAL = 0, 1
MAX_QUIET_ZONE = 100
MAX_SIZE = 26754  # a larger picture leaves the 32-bit pane size
DEFAULT_SIZE = 200
MAX_DPI = 1000000
_DESIGNATOR = re.compile(r"([0-9]{1,2})(?:-([LMQH]))?", re.IGNORECASE)


def integer(value, name):
    """An int (or an object with __index__, as numpy's), never a bool or a float."""
    if isinstance(value, bool):
        raise TypeError(f"{name} must be an int, not bool")
    try:
        return operator.index(value)
    except TypeError:
        raise TypeError(f"{name} must be an int, not {type(value).__name__}") from None


def _in_range(value, name, low, high, unit=""):
    number = integer(value, name)
    if not low <= number <= high:
        raise SettingError(f"{name} must be {low} to {high}{unit}, not {number}")
    return number


def flag(value, name):
    if not isinstance(value, bool):
        raise TypeError(f"{name} must be True or False, not {type(value).__name__}")
    return value


def encoding_value(encoding, data):
    """The library's encoding for the data; bytes are byte data as they are."""
    if isinstance(encoding, str):
        try:
            value = ENCODINGS.index(encoding)
        except ValueError:
            raise SettingError(f"unknown encoding '{encoding}' "
                               "(auto, numeric, alphanumeric, iso-8859-1, utf-8, utf-8-bom or 0 to 5)") from None
    elif isinstance(encoding, int) and not isinstance(encoding, bool):
        if not 0 <= encoding <= 5:
            raise SettingError(f"encoding {encoding} is not 0 to 5")
        value = encoding
    else:
        raise TypeError("encoding must be a name or an int")
    if not isinstance(data, bytes):
        return value
    if value not in (0, _ISO_8859_1):
        raise SettingError(f"bytes go into the symbol as they are, in byte mode (encoding 'auto' or "
                           f"'iso-8859-1'), not as '{ENCODINGS[value]}': decode them to give a str")
    return _ISO_8859_1


def quiet_zone_value(quiet_zone, border, own=4):
    """quiet_zone, or border, its other name: one of them; own when neither is given."""
    if border is not None:
        if quiet_zone is not None:
            raise TypeError("give quiet_zone or border, not both: they are one setting")
        return _in_range(border, "border", 0, MAX_QUIET_ZONE, " modules")
    if quiet_zone is None:
        return own
    return _in_range(quiet_zone, "quiet_zone", 0, MAX_QUIET_ZONE, " modules")


MICRO_OFF, MICRO_ON, MICRO_AUTO = 0, 1, 2


def _micro_value(micro):
    if isinstance(micro, bool):
        return MICRO_ON if micro else MICRO_OFF
    if micro == "auto":
        return MICRO_AUTO
    raise SettingError(f"micro must be True, False or 'auto', not {micro!r}")


def _fnc1_second_value(fnc1_second, gs1):
    """The application indicator of FNC1 in second position: a letter's
    code + 100, or two digits' number; -1 without."""
    if fnc1_second is None:
        return -1
    if gs1:
        raise SettingError("gs1 and fnc1_second exclude each other")
    indicator = fnc1_second if isinstance(fnc1_second, str) else ""
    if len(indicator) == 1 and indicator.isascii() and indicator.isalpha():
        return ord(indicator) + 100
    if len(indicator) == 2 and indicator.isascii() and indicator.isdigit():
        return int(indicator)
    raise SettingError(f"fnc1_second must be a letter a-z or A-Z or two digits 00-99, not {fnc1_second!r}")


def _append_value(append):
    """(count, index, level, version, mask) of one symbol of a structured
    append, as tessera.structured_append gives it; None for a symbol of its own."""
    if append is None:
        return None
    if not isinstance(append, tuple) or len(append) != 5:
        raise TypeError("_append must be (count, index, level, version, mask)")
    return tuple(integer(value, "_append") for value in append)


def _level_value(error):
    if error is None:
        return None
    if not isinstance(error, str):
        raise TypeError(f"error must be 'L', 'M', 'Q' or 'H', not {type(error).__name__}")
    level = LEVELS.find(error.upper()) if len(error) == 1 else -1
    if level < 0:
        raise SettingError(f"error must be 'L', 'M', 'Q' or 'H', not {error!r}")
    return level


def _version_values(version):
    """(minimum, fixed, level or None): an int is a minimum, a designator
    such as '5' or '5-M' that version exactly (and that level)."""
    if version is None:
        return 1, 0, None
    if isinstance(version, str):
        match = _DESIGNATOR.fullmatch(version.strip())
        number = int(match.group(1)) if match else 0
        if not 1 <= number <= 40:
            raise SettingError(f"version {version!r} is no designator of versions 1 to 40 "
                               "('5' or '5-M': that version exactly)")
        level = match.group(2)
        return 1, number, None if level is None else LEVELS.index(level.upper())
    number = integer(version, "version")
    if not 1 <= number <= 40:
        raise SettingError(f"version must be 1 to 40 (the smallest version to use), not {number}")
    return number, 0, None


def symbol_settings(data, encoding="auto", quiet_zone=None, micro=False, *, border=None, error=None, version=None,
                    mask=None, optimize=False, boost_error=False, eci=False, gs1=False, fnc1_second=None,
                    _append=None):
    """QRCode's arguments as (data, encoding, quiet zone or -1 for the
    symbol's own, level, min_version, fixed_version, mask, segments, boost,
    eci, micro, gs1, fnc1_second or -1, structured-append part or None) for
    the library; data as str or bytes."""
    if isinstance(data, (bytearray, memoryview)):
        data = bytes(data)
    elif not isinstance(data, (str, bytes)):
        raise TypeError(f"data must be str or bytes, not {type(data).__name__}")
    level = _level_value(error)
    min_version, fixed_version, designated = _version_values(version)
    if designated is not None:
        if level is not None and level != designated:
            raise SettingError(f"version {version!r} names level {LEVELS[designated]}, error "
                               f"names {LEVELS[level]}: give one")
        level = designated
    mask_value = -1 if mask is None else _in_range(mask, "mask", 0, 7)
    segments = SEGMENTS_OPTIMAL if flag(optimize, "optimize") else SEGMENTS_SINGLE
    gs1 = flag(gs1, "gs1")
    return (data, encoding_value(encoding, data), quiet_zone_value(quiet_zone, border, own=-1),
            0 if level is None else level, min_version, fixed_version, mask_value, segments,
            flag(boost_error, "boost_error"), flag(eci, "eci"), _micro_value(micro), gs1,
            _fnc1_second_value(fnc1_second, gs1), _append_value(_append))


def symbol_arguments(choices):
    """The keyword arguments that make the symbol of QRCode._choices again."""
    (encoding, quiet_zone, level, min_version, fixed_version, mask, segments, boost, eci, micro, gs1, fnc1_second,
     append) = choices
    version = str(fixed_version) if fixed_version else (min_version if min_version > 1 else None)
    if fnc1_second < 0:
        indicator = None
    else:
        indicator = chr(fnc1_second - 100) if fnc1_second >= 100 else f"{fnc1_second:02d}"
    return dict(encoding=ENCODINGS[encoding], quiet_zone=None if quiet_zone < 0 else quiet_zone, error=LEVELS[level],
                version=version, mask=None if mask < 0 else mask, optimize=segments == SEGMENTS_OPTIMAL,
                boost_error=boost, eci=eci, micro=(False, True, "auto")[micro], gs1=gs1, fnc1_second=indicator,
                _append=append)


# Set apart from None, which is a colour here (transparent).
UNSET = type("Unset", (), {"__repr__": lambda self: "<default>", "__slots__": ()})()


def _color(first, first_name, second, second_name, default):
    """(0xRRGGBB, alpha) of the colour given by either of its two names."""
    if first is not UNSET and second is not UNSET:
        raise TypeError(f"give {first_name} or {second_name}, not both: they are one setting")
    if first is UNSET and second is UNSET:
        return default, 255
    value, name = (second, second_name) if first is UNSET else (first, first_name)
    return color_value(value, name, default)


def picture_values(code, kind, size, color, background, scale, border, dark, light, dpi=None, omitsize=False):
    """(size, color, background, quiet zone, dark alpha, light alpha, dpi,
    module units) of one picture of kind ('png', 'bmp', 'svg', 'eps')."""
    quiet_zone = code.quiet_zone if border is None else _in_range(border, "border", 0, MAX_QUIET_ZONE, " modules")
    if flag(omitsize, "omitsize") and kind != "svg":
        raise SettingError(f"omitsize is for SVG pictures only, not {kind.upper()}")
    if omitsize and (size is not None or scale is not None):
        raise SettingError("omitsize leaves the size out of the SVG: give omitsize or size or scale")
    if scale is not None:
        if size is not None:
            raise SettingError("give size or scale, not both: scale sets the size")
        scale = integer(scale, "scale")
        modules = code.columns - 2 * code.quiet_zone + 2 * quiet_zone if code.columns else 1
        if not 1 <= scale <= MAX_SIZE // modules:
            raise SettingError(f"scale must be 1 to {MAX_SIZE // modules} pixels per module for these {modules} "
                               f"modules (pictures of at most {MAX_SIZE} pixels), not {scale}")
        size = modules * scale
    size = DEFAULT_SIZE if size is None else _in_range(size, "size", 1, MAX_SIZE, " pixels")
    dark_rgb, dark_alpha = _color(color, "color", dark, "dark", 0x000000)
    light_rgb, light_alpha = _color(background, "background", light, "light", 0xFFFFFF)
    if dark_alpha == 0 and dark_rgb == light_rgb:  # a colour made transparent must not name the other too
        dark_rgb ^= 0xFFFFFF
    elif light_alpha == 0 and light_rgb == dark_rgb:
        light_rgb ^= 0xFFFFFF
    if kind == "bmp" and (dark_alpha, light_alpha) != (255, 255):
        raise SettingError("a BMP picture has no transparency: give dark and light colours without alpha")
    if kind == "eps" and not {dark_alpha, light_alpha} <= {0, 255}:
        raise SettingError("an EPS picture has no partial transparency: a colour is opaque or None")
    if dpi is not None and kind != "png":
        raise SettingError(f"dpi is written into PNG pictures only, not {kind.upper()}")
    dpi = 0 if dpi is None else _in_range(dpi, "dpi", 1, MAX_DPI)
    return size, dark_rgb, light_rgb, quiet_zone, dark_alpha, light_alpha, dpi, omitsize
