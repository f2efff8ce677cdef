"""QR code symbols (ISO/IEC 18004 Model 2, versions 1-40) from libtessera.

    import tessera
    code = tessera.QRCode("HELLO WORLD")
    code.save("hello.png", size=300)
    tessera.QRCode("https://example.org", error="M", optimize=True).save("url.svg", scale=4, light=None)

By default a symbol is what the component makes everywhere: level L, the
smallest version, the mask of lowest penalty, one segment. error=, version=,
mask=, optimize=, boost_error= and eci= choose otherwise, as segno's users
know them. A QRCode is made once and never changes; its grid, pictures and
saves may be used from several threads at once, and libtessera runs without
the GIL.
"""

import base64
import io
import os
import sys
import tempfile
import urllib.parse

from . import _settings, _terminal
from ._settings import UNSET as _UNSET
from ._tessera import MODE_ALPHANUMERIC, MODE_BYTE, MODE_KANJI, MODE_NUMERIC
from ._tessera import EncodeError, Error, SaveError, SettingError, __version__
from ._tessera import PictureKind as _PictureKind
from ._tessera import QRCode as _QRCode

__all__ = ["QRCode", "Error", "EncodeError", "SettingError", "SaveError"]

_KINDS = {"png": _PictureKind.PNG, "bmp": _PictureKind.BMP, "svg": _PictureKind.SVG, "eps": _PictureKind.EPS}
_KIND_NAMES = {value: name for name, value in _KINDS.items()}
_MODE_NAMES = {MODE_NUMERIC: "numeric", MODE_ALPHANUMERIC: "alphanumeric", MODE_BYTE: "byte", MODE_KANJI: "kanji"}
_REPR_SCALE = 4  # pixels per module of the pictures a notebook shows


def _picture_kind(kind, name):
    if kind is not None:
        try:
            return _KINDS[kind.lower()]
        except (KeyError, AttributeError):
            raise SettingError(f"kind must be 'png', 'bmp', 'svg' or 'eps', not {kind!r}") from None
    # As the command-line tool does: BMP, SVG or EPS by the extension, PNG otherwise.
    if isinstance(name, bytes):
        name = os.fsdecode(name)
    if isinstance(name, str):
        extension = os.path.splitext(name)[1].lower().lstrip(".")
        if extension in ("bmp", "svg", "eps"):
            return _KINDS[extension]
    return _PictureKind.PNG


class QRCode(_QRCode):
    """A QR code symbol of data, made once.

    data: a str, handed over as UTF-16 code units (lone surrogates included)
    and encoded as encoding says; or bytes (bytearray, memoryview), which go
    into byte mode as they are, each byte one ISO-8859-1 character, so that
    a reader gets those bytes back.
    encoding: 'auto' (default), 'numeric', 'alphanumeric', 'iso-8859-1',
    'utf-8', 'utf-8-bom' or 0 to 5; for bytes only 'auto' or 'iso-8859-1'.
    quiet_zone (or border, its other name): the light frame in modules,
    0 to 100, default 4; it is part of matrix, rows and columns.
    error: the error-correction level 'L' (default), 'M', 'Q' or 'H', any case.
    version: None (default: the smallest that holds the data); an int 1 to
    40, the smallest version to use (data that needs more gets more); or a
    designator str such as '5' or '5-M' (as designator gives it): that
    version exactly, and that level, or EncodeError if the data does not fit.
    mask: None (default: the mask of lowest penalty) or 0 to 7.
    optimize: True for the shortest sequence of numeric, alphanumeric, byte
    and Kanji segments instead of one segment (never a larger version);
    Kanji segments only with eci=True, which tells a reader the bytes are
    UTF-8 (behind a byte-order mark it could take them for Shift JIS).
    boost_error: True for the highest level that still fits the version
    chosen (never lower than error).
    eci: True to mark UTF-8 byte data with an ECI header (UTF-8, 26)
    instead of the byte-order mark.

    Raises EncodeError for data that fits no symbol of these settings,
    SettingError for a setting out of range, TypeError for one of a wrong type.
    Two QRCode objects are equal, and hash alike, when they are the same
    symbol: the same grid, so the same version, level, mask and quiet zone.
    They pickle as their data and settings.
    """

    __slots__ = ()

    @property
    def designator(self):
        """'version-level' as '5-M'; None without a symbol (empty UTF-8 text)."""
        return None if self.version is None else f"{self.version}-{self.error}"

    @property
    def mode(self):
        """The mode of the data: 'numeric', 'alphanumeric', 'byte' or 'kanji';
        None when several modes are used (optimize=True) or there is no symbol.
        An ECI header does not count as a mode."""
        return _MODE_NAMES.get(self._modes)

    def __eq__(self, other):
        # The same grid: the format information in it holds the level and the
        # mask, its side the version and the quiet zone.
        if not isinstance(other, _QRCode):
            return NotImplemented
        return (self.rows, self.columns) == (other.rows, other.columns) and bytes(self) == bytes(other)

    __hash__ = _QRCode.__hash__

    def __reduce__(self):
        return _rebuild, (type(self), self.data, _settings.symbol_arguments(self._choices))

    def _made(self, kind, **settings):
        return self._picture(kind, _settings.picture_values(self, _KIND_NAMES[kind], **settings))

    def png(self, size=None, color=_UNSET, background=_UNSET, *, scale=None, border=None, dark=_UNSET,
            light=_UNSET, dpi=None):
        """A PNG picture (bytes), size x size pixels.

        size: 1 to 26754 pixels, default 200; or scale: pixels per module,
        so that every module is whole (size = modules x scale). border: the
        quiet zone of this picture, 0 to 100 modules (default: quiet_zone).
        color or dark, background or light: 0xRRGGBB, '#rrggbb', '#rgb',
        '#rrggbbaa' (with opacity), (r, g, b), a CSS colour name ('black',
        'white', 'navy', ...), or None (or 'transparent') for transparent.
        One transparent colour keeps the truecolour picture and names that
        colour in a tRNS chunk; other opacities give a 1-bit palette picture.
        dpi: 1 to 1000000, written as the picture's resolution (pHYs).
        """
        return self._made(_PictureKind.PNG, size=size, color=color, background=background, scale=scale,
                          border=border, dark=dark, light=light, dpi=dpi)

    def bmp(self, size=None, color=_UNSET, background=_UNSET, *, scale=None, border=None, dark=_UNSET,
            light=_UNSET):
        """A 24-bit BMP picture (bytes), with png()'s settings but no transparency and no dpi."""
        return self._made(_PictureKind.BMP, size=size, color=color, background=background, scale=scale,
                          border=border, dark=dark, light=light)

    def svg(self, size=None, color=_UNSET, background=_UNSET, *, scale=None, border=None, dark=_UNSET,
            light=_UNSET, omitsize=False):
        """An SVG 1.1 document (str), size pixels wide, one view-box unit per
        module; png()'s settings without dpi. A transparent colour is not
        drawn, an opacity is written as such. omitsize=True: no width and
        height, the view box alone, so that the picture takes the size of
        wherever it is put (size and scale are not given then)."""
        return self._made(_PictureKind.SVG, size=size, color=color, background=background, scale=scale,
                          border=border, dark=dark, light=light, omitsize=omitsize).decode("ascii")

    def eps(self, size=None, color=_UNSET, background=_UNSET, *, scale=None, border=None, dark=_UNSET,
            light=_UNSET):
        """An EPS picture (str) with a size x size point bounding box; png()'s
        settings without dpi. PostScript has no opacity: a colour is drawn,
        or not at all when it is None."""
        return self._made(_PictureKind.EPS, size=size, color=color, background=background, scale=scale,
                          border=border, dark=dark, light=light).decode("ascii")

    def svg_inline(self, **settings):
        """The svg element alone, without anything before it, to put into
        HTML; svg()'s settings."""
        picture = self.svg(**settings)
        return picture[picture.index("<svg"):]

    def svg_data_uri(self, **settings):
        """A data: URI (str) of the SVG picture, percent-encoded UTF-8; svg()'s settings."""
        return "data:image/svg+xml;charset=utf-8," + urllib.parse.quote(self.svg_inline(**settings), safe="/:=;,")

    def png_data_uri(self, **settings):
        """A data: URI (str) of the PNG picture, in base64; png()'s settings."""
        return "data:image/png;base64," + base64.b64encode(self.png(**settings)).decode("ascii")

    def _repr_svg_(self):
        """The picture a Jupyter notebook shows: 4 pixels per module; None
        (the notebook shows repr()) without a symbol."""
        return self.svg_inline(scale=_REPR_SCALE) if self.rows else None

    def _repr_png_(self):
        """The picture a Jupyter notebook shows where SVG is not taken: 4 pixels per module."""
        return self.png(scale=_REPR_SCALE) if self.rows else None

    def terminal(self, out=None, border=None, compact=False):
        """Writes the symbol as text for a terminal, as segno does.

        compact=False: ANSI escape sequences, two spaces per module, light
        modules in reverse video. compact=True: Unicode block elements, two
        rows per line, light modules drawn. Both read on a dark terminal.
        out: None (sys.stdout), a text or binary file object (UTF-8), or a
        path, replaced only by the complete text. border: the quiet zone in
        modules (default: quiet_zone).
        """
        if self.rows == 0:
            raise EncodeError("Nothing to draw: the text gives a symbol without modules.")
        border = self.quiet_zone if border is None else _settings.quiet_zone_value(None, border)
        rows = _terminal.framed_rows(bytes(self), self.rows, self.columns, self.quiet_zone, border)
        text = _terminal.compact(rows) if _settings.flag(compact, "compact") else _terminal.ansi(rows)
        if out is None:
            out = sys.stdout
        if hasattr(out, "write"):
            _write_text(out, text)
        else:
            _replace_file(os.fspath(out), text.encode("utf-8"))

    def save(self, destination, kind=None, size=None, color=_UNSET, background=_UNSET, *, scale=None, border=None,
             dark=_UNSET, light=_UNSET, dpi=None, omitsize=False):
        """Writes the picture to a path or to a file object; the settings of
        png() (dpi for PNG only) and svg() (omitsize for SVG only).

        PNG, BMP, SVG or EPS by kind, else by the name's extension (.bmp,
        .svg, .eps), else PNG. A path is replaced only by a complete picture
        (missing folders are made); a file object gets the whole picture in
        one write, after it was made, so a failure leaves it untouched. A text
        file object (io.StringIO, open(name, "w")) takes SVG and EPS as str.
        Raises SaveError when the picture cannot be written.
        """
        settings = dict(size=size, color=color, background=background, scale=scale, border=border, dark=dark,
                        light=light, dpi=dpi, omitsize=omitsize)
        if hasattr(destination, "write"):
            chosen = _picture_kind(kind, getattr(destination, "name", None))
            text = isinstance(destination, io.TextIOBase)
            if text and chosen in (_PictureKind.PNG, _PictureKind.BMP):
                raise TypeError(f"a {_KIND_NAMES[chosen].upper()} picture is bytes: save it to a binary file "
                                "object (open(name, 'wb'), io.BytesIO()), or give kind='svg' or 'eps'")
            picture = self._made(chosen, **settings)
            if text:
                _write_text(destination, picture.decode("ascii"))
            else:
                _write_all(destination, picture)
            return
        path = os.fspath(destination)
        chosen = _picture_kind(kind, path)
        self._save_file(chosen, os.fsencode(path), _settings.picture_values(self, _KIND_NAMES[chosen], **settings))


def _rebuild(cls, data, arguments):
    """Unpickles a QRCode: its data and settings make the same symbol."""
    return cls(data, **arguments)


def _write_text(file, text):
    """The whole text to a text file object, or as UTF-8 to a binary one."""
    try:
        if isinstance(file, (io.RawIOBase, io.BufferedIOBase)):
            _write_all(file, text.encode("utf-8"))
        else:
            file.write(text)
    except OSError as failure:
        if isinstance(failure, SaveError):
            raise
        raise SaveError(f"cannot write the text: {failure}") from failure


def _replace_file(path, data):
    """path replaced by data only when all of it is written."""
    folder = os.path.dirname(os.path.abspath(path))
    try:
        with tempfile.NamedTemporaryFile(dir=folder, prefix=".tessera-", delete=False) as file:
            temporary = file.name
            try:
                file.write(data)
                file.flush()
                os.fsync(file.fileno())
            except BaseException:
                file.close()
                os.unlink(temporary)
                raise
        try:
            os.replace(temporary, path)
        except BaseException:
            os.unlink(temporary)
            raise
    except OSError as failure:
        raise SaveError(f'cannot write "{path}": {failure}') from failure


def _write_all(file, picture):
    view = memoryview(picture)
    try:
        while view:
            written = file.write(view)
            if written is None or written >= len(view):
                return
            view = view[written:]
    except OSError as failure:
        raise SaveError(f"cannot write the picture: {failure}") from failure
