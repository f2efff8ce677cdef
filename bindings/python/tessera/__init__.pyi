import os
from typing import Any, Literal, NamedTuple, Optional, Protocol, Union

_Encoding = Union[Literal["auto", "numeric", "alphanumeric", "iso-8859-1", "utf-8", "utf-8-bom"], int]
_Kind = Literal["png", "bmp", "svg", "eps", "PNG", "BMP", "SVG", "EPS"]
_Level = Literal["L", "M", "Q", "H", "l", "m", "q", "h"]
_Mode = Literal["numeric", "alphanumeric", "byte", "kanji"]
# 0xRRGGBB, '#rgb', '#rrggbb', '#rrggbbaa', a CSS name, (r, g, b), or None / 'transparent'.
_Color = Union[int, str, tuple[int, int, int], None]
_Path = Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]

class _Writable(Protocol):
    def write(self, data: memoryview, /) -> object: ...

class _TextWritable(Protocol):
    def write(self, text: str, /) -> object: ...

__version__: str

class Error(Exception):
    """A failure of libtessera; str() is its message."""

    hresult: int | None

class EncodeError(Error, ValueError):
    """Data that fits no symbol of the settings given (too long, or not the fixed version)."""

class SettingError(Error, ValueError):
    """A setting out of its range or of a form it does not take; str() names it."""

class SaveError(Error, OSError):
    """A picture file that could not be written."""

class DecodeError(Error, OSError):
    """A picture that could not be read: a file that cannot be opened, or bytes of no picture format it reads."""

class QRCode:
    """A QR code symbol of data, made once.

    data: a str (UTF-16 code units, lone surrogates included), or bytes,
    which go into byte mode as they are (each byte one ISO-8859-1 character).
    encoding: a name or 0 to 5 (for bytes only 'auto' or 'iso-8859-1').
    quiet_zone or border: 0 to 100 modules (None: 4, or 2 around a Micro QR
    symbol). micro=True makes the smallest Micro QR symbol (M1 to M4) that
    holds data, or raises EncodeError saying why; micro="auto" makes one where
    it fits and a QR code symbol otherwise. error: 'L' (default) to 'H'.
    version: an int 1 to 40 is the smallest version used; a designator str
    ('5', '5-M') is that version (and level) exactly. mask: None (lowest
    penalty) or 0 to 7. optimize: the shortest sequence of numeric,
    alphanumeric, byte and Kanji segments (Kanji with eci=True). boost_error:
    the highest level that fits the version chosen. eci: an ECI header
    (UTF-8) instead of the byte-order mark.

    gs1=True: data is GS1's bracketed form, "(01)09521234543213(10)ABC"; each
    AI is checked (an unknown AI, a wrong length, a letter where digits go, a
    wrong check digit raise EncodeError naming the AI) and the symbol carries
    the element string behind FNC1 in first position, a group separator after
    each field of variable length but the last. fnc1_second="a" (a letter, or
    two digits "00" to "99"): FNC1 in second position with that application
    indicator. Either way the data goes in the shortest segments.

    Raises EncodeError, SettingError or TypeError. Equal (and hashing alike)
    when the grids are; pickles as data and settings.
    """

    def __init__(
        self,
        data: Union[str, bytes, bytearray, memoryview],
        encoding: _Encoding = "auto",
        quiet_zone: Optional[int] = None,
        micro: Union[bool, Literal["auto"]] = False,
        *,
        border: Optional[int] = None,
        error: Optional[_Level] = None,
        version: Union[int, str, None] = None,
        mask: Optional[int] = None,
        optimize: bool = False,
        boost_error: bool = False,
        eci: bool = False,
        gs1: bool = False,
        fnc1_second: Optional[str] = None,
    ) -> None: ...
    @property
    def rows(self) -> int: ...
    @property
    def columns(self) -> int: ...
    @property
    def matrix(self) -> tuple[tuple[bool, ...], ...]:
        """Rows of modules, True for dark, quiet zone included, row 0 at the top."""
    @property
    def version(self) -> int | None:
        """1 to 40 (1 to 4: M1 to M4 of a Micro QR symbol); None when nothing was encoded (an empty text in UTF-8)."""
    @property
    def micro(self) -> bool:
        """True for a Micro QR symbol."""
    @property
    def designator(self) -> str | None:
        """'version-level', as '5-M', or 'M2-L' for Micro QR ('M1' alone); None without a symbol."""
    @property
    def error(self) -> Literal["L", "M", "Q", "H"] | None:
        """The symbol's error-correction level (after boost_error); None without a symbol."""
    @property
    def mask(self) -> int | None:
        """The symbol's mask, 0 to 7; None without a symbol."""
    @property
    def mode(self) -> _Mode | None:
        """The one mode of the data; None for several (optimize=True) or without a symbol."""
    @property
    def data(self) -> Union[str, bytes]: ...
    @property
    def encoding(self) -> str: ...
    @property
    def quiet_zone(self) -> int: ...
    @property
    def structured_append(self) -> tuple[int, int] | None:
        """(position, total) from 0 of a symbol of structured_append(); None for a symbol of its own."""
    def __buffer__(self, flags: int, /) -> memoryview:
        """rows x columns bytes, 1 for dark, read-only (memoryview(code), numpy.asarray(code))."""
    def __eq__(self, other: object) -> bool: ...
    def __hash__(self) -> int: ...
    def png(
        self,
        size: Optional[int] = None,
        color: _Color = 0x000000,
        background: _Color = 0xFFFFFF,
        *,
        scale: Optional[int] = None,
        border: Optional[int] = None,
        dark: _Color = 0x000000,
        light: _Color = 0xFFFFFF,
        dpi: Optional[int] = None,
    ) -> bytes:
        """A size x size PNG: size 1 to 26754 (default 200) or scale pixels per module;
        color/dark and background/light one colour each, None for transparent; dpi 1 to 1000000."""
    def bmp(
        self,
        size: Optional[int] = None,
        color: _Color = 0x000000,
        background: _Color = 0xFFFFFF,
        *,
        scale: Optional[int] = None,
        border: Optional[int] = None,
        dark: _Color = 0x000000,
        light: _Color = 0xFFFFFF,
    ) -> bytes:
        """A size x size 24-bit BMP, png()'s settings without transparency and dpi."""
    def svg(
        self,
        size: Optional[int] = None,
        color: _Color = 0x000000,
        background: _Color = 0xFFFFFF,
        *,
        scale: Optional[int] = None,
        border: Optional[int] = None,
        dark: _Color = 0x000000,
        light: _Color = 0xFFFFFF,
    ) -> str:
        """An SVG 1.1 picture, size pixels wide, one view-box unit per module."""
    def eps(
        self,
        size: Optional[int] = None,
        color: _Color = 0x000000,
        background: _Color = 0xFFFFFF,
        *,
        scale: Optional[int] = None,
        border: Optional[int] = None,
        dark: _Color = 0x000000,
        light: _Color = 0xFFFFFF,
    ) -> str:
        """An EPS picture with a size x size point bounding box."""
    def svg_inline(self, **settings: object) -> str:
        """The svg element alone, for HTML; svg()'s settings."""
    def svg_data_uri(self, **settings: object) -> str:
        """data:image/svg+xml;charset=utf-8,... (percent-encoded); svg()'s settings."""
    def png_data_uri(self, **settings: object) -> str:
        """data:image/png;base64,...; png()'s settings."""
    def _repr_svg_(self) -> str | None: ...
    def _repr_png_(self) -> bytes | None: ...
    def terminal(
        self, out: Union[_Path, _TextWritable, _Writable, None] = None, border: Optional[int] = None, compact: bool = False
    ) -> None:
        """The symbol as ANSI escape sequences or (compact) Unicode blocks, as segno writes them."""
    def save(
        self,
        destination: Union[_Path, _Writable, _TextWritable],
        kind: _Kind | None = None,
        size: Optional[int] = None,
        color: _Color = 0x000000,
        background: _Color = 0xFFFFFF,
        *,
        scale: Optional[int] = None,
        border: Optional[int] = None,
        dark: _Color = 0x000000,
        light: _Color = 0xFFFFFF,
        dpi: Optional[int] = None,
    ) -> None:
        """PNG, BMP, SVG or EPS by kind, else by the name's extension (.bmp, .svg, .eps), else PNG.
        A text file object takes SVG and EPS. Raises SaveError."""

def structured_append(
    data: str,
    count: int = 0,
    encoding: _Encoding = "auto",
    quiet_zone: int = 4,
    error: Literal["L", "M", "Q", "H", "l", "m", "q", "h"] = "L",
    version: Optional[int] = None,
    mask: Optional[int] = None,
) -> list[QRCode]:
    """The text divided over 2 to 16 symbols (count 0: the fewest) of one version. Raises EncodeError, or SettingError for settings out of range."""

class _Readable(Protocol):
    def read(self) -> bytes: ...

class DecodedSegment(NamedTuple):
    """A segment of a symbol read: a data segment ('numeric', 'alphanumeric', 'byte', 'kanji') or a header
    ('eci', 'structured_append', 'fnc1_first', 'fnc1_second')."""

    mode: Literal["numeric", "alphanumeric", "byte", "kanji", "eci", "structured_append", "fnc1_first", "fnc1_second"]
    count: int
    eci: Optional[int]
    application_indicator: Optional[str]
    data: bytes
    latin1_fallback: bool

class DecodedSymbol(NamedTuple):
    """A symbol found by read(): its text and bytes, version, level, mask, corners in the picture and segments."""

    text: str
    data: bytes
    version: int
    error: Literal["L", "M", "Q", "H"]
    mask: int
    corners: tuple[tuple[float, float], tuple[float, float], tuple[float, float], tuple[float, float]]
    mirrored: bool
    light_on_dark: bool
    corrected: int
    structured_append: Optional[tuple[int, int, int]]
    segments: tuple[DecodedSegment, ...]

def read(
    source: Union[str, os.PathLike[str], os.PathLike[bytes], bytes, bytearray, memoryview, _Readable, Any],
    *,
    light_on_dark: bool = True,
    mirrored: bool = True,
    max_symbols: int = 0,
) -> list[DecodedSymbol]:
    """The symbols in a picture (a path, its bytes, a binary file object, a PIL image, or uint8 pixels
    height x width, x 1, x 3 or x 4), in reading order. Raises DecodeError for a picture that cannot be read."""
