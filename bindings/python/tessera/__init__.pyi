import os
from typing import Literal, Protocol, Union

_Encoding = Union[Literal["auto", "numeric", "alphanumeric", "iso-8859-1", "utf-8", "utf-8-bom"], int]
_Kind = Literal["png", "bmp", "svg", "eps", "PNG", "BMP", "SVG", "EPS"]

class _Writable(Protocol):
    def write(self, data: memoryview, /) -> object: ...

__version__: str

class Error(Exception):
    """A failure of libtessera; str() is its message."""

    hresult: int | None

class EncodeError(Error, ValueError):
    """A text that fits no symbol, or a setting out of range."""

class SaveError(Error, OSError):
    """A picture file that could not be written."""

class QRCode:
    """The symbol of data at level L, in the smallest version that holds it.

    data goes in as UTF-16 code units (lone surrogates included); encoding is a
    name or 0 to 5; quiet_zone is 0 to 100 modules (None: 4, or 2 around a
    Micro QR symbol). micro=True makes the smallest Micro QR symbol (M1 to M4)
    that holds data at level L, or raises EncodeError saying why; micro="auto"
    makes one where it fits and a QR code symbol otherwise. Raises EncodeError.

    gs1=True: data is GS1's bracketed form, "(01)09521234543213(10)ABC"; each
    AI is checked (an unknown AI, a wrong length, a letter where digits go, a
    wrong check digit raise EncodeError naming the AI) and the symbol carries
    the element string behind FNC1 in first position, a group separator after
    each field of variable length but the last. fnc1_second="a" (a letter, or
    two digits "00" to "99"): FNC1 in second position with that application
    indicator. Either way the data goes in the shortest segments.
    """

    def __init__(
        self,
        data: str,
        encoding: _Encoding = "auto",
        quiet_zone: int | None = None,
        micro: bool | Literal["auto"] = False,
        *,
        gs1: bool = False,
        fnc1_second: str | None = None,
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
    def data(self) -> str: ...
    @property
    def encoding(self) -> str: ...
    @property
    def quiet_zone(self) -> int: ...
    @property
    def structured_append(self) -> tuple[int, int] | None:
        """(position, total) from 0 of a symbol of structured_append(); None for a symbol of its own."""
    def __buffer__(self, flags: int, /) -> memoryview:
        """rows x columns bytes, 1 for dark, read-only (memoryview(code), numpy.asarray(code))."""
    def png(self, size: int = 200, color: int = 0x000000, background: int = 0xFFFFFF) -> bytes:
        """A size x size PNG; colours are 0xRRGGBB, size 1 to 26754."""
    def bmp(self, size: int = 200, color: int = 0x000000, background: int = 0xFFFFFF) -> bytes:
        """A size x size 24-bit BMP; colours are 0xRRGGBB, size 1 to 26754."""
    def svg(self, size: int = 200, color: int = 0x000000, background: int = 0xFFFFFF) -> str:
        """An SVG 1.1 picture, size pixels wide, one view-box unit per module."""
    def eps(self, size: int = 200, color: int = 0x000000, background: int = 0xFFFFFF) -> str:
        """An EPS picture with a size x size point bounding box."""
    def save(
        self,
        destination: Union[str, bytes, os.PathLike[str], os.PathLike[bytes], _Writable],
        kind: _Kind | None = None,
        size: int = 200,
        color: int = 0x000000,
        background: int = 0xFFFFFF,
    ) -> None:
        """PNG, BMP, SVG or EPS by kind, else by the name's extension (.bmp, .svg, .eps), else PNG. Raises SaveError."""

def structured_append(
    data: str,
    count: int = 0,
    encoding: _Encoding = "auto",
    quiet_zone: int = 4,
    error: Literal["L", "M", "Q", "H", "l", "m", "q", "h"] = "L",
    version: int | None = None,
    mask: int | None = None,
) -> list[QRCode]:
    """The text divided over 2 to 16 symbols (count 0: the fewest) of one version. Raises EncodeError."""
