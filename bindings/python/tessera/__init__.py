"""QR code symbols (ISO/IEC 18004 Model 2, versions 1-40, and Micro QR M1-M4) from libtessera.

    import tessera
    code = tessera.QRCode("HELLO WORLD")
    code.save("hello.png", size=300)
    tessera.QRCode("https://example.org", error="M", optimize=True).save("url.svg", scale=4, light=None)

By default a symbol is what the component makes everywhere: level L, the
smallest version, the mask of lowest penalty, one segment. error=, version=,
mask=, optimize=, boost_error= and eci= choose otherwise, as segno's users
know them; micro= makes Micro QR symbols, gs1= and fnc1_second= FNC1
data, and structured_append() divides a text over up to 16 symbols.
tessera.read(picture) reads the symbols in a picture back.
tessera.dask makes a batch of pictures on a Dask cluster. A QRCode is made once and never changes; its grid, pictures and
saves may be used from several threads at once, and libtessera runs without
the GIL.
"""

import base64
import io
import os
import select
import sys
import tempfile
import time
import typing
import urllib.parse

from . import _settings, _terminal
from ._settings import UNSET as _UNSET
from ._tessera import MODE_ALPHANUMERIC, MODE_BYTE, MODE_KANJI, MODE_NUMERIC
from ._tessera import DecodeError, EncodeError, Error, SaveError, SettingError, __version__
from ._tessera import PictureKind as _PictureKind
from ._tessera import QRCode as _QRCode
from ._tessera import _read_buffer, _read_file, _structured_append_count

__all__ = ["QRCode", "Error", "EncodeError", "SettingError", "SaveError", "DecodeError", "structured_append", "read",
           "DecodedSymbol", "DecodedSegment"]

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
    """A QR code or Micro QR symbol of data, made once.

    data: a str, handed over as UTF-16 code units (lone surrogates included)
    and encoded as encoding says; or bytes (bytearray, memoryview), which go
    into byte mode as they are, each byte one ISO-8859-1 character, so that
    a reader gets those bytes back.
    encoding: 'auto' (default), 'numeric', 'alphanumeric', 'iso-8859-1',
    'utf-8', 'utf-8-bom' or 0 to 5; for bytes only 'auto' or 'iso-8859-1'.
    quiet_zone (or border, its other name): the light frame in modules,
    0 to 100; None (default) is the symbol's own, 4, or 2 around a Micro QR
    symbol; it is part of matrix, rows and columns.
    micro: False (default) for a QR code symbol; True for the smallest Micro
    QR symbol (M1 to M4) that holds data, or EncodeError saying why; 'auto'
    for a Micro QR symbol where one fits, else a QR code symbol.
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
    gs1 (keyword only): True when data is GS1's bracketed form,
    "(01)09521234543213(10)ABC"; each AI is checked (an unknown AI, a wrong
    length, a letter where digits go, a wrong check digit raise EncodeError
    naming the AI) and the symbol carries the element string behind FNC1 in
    first position, a group separator after each field of variable length
    but the last. fnc1_second (keyword only): "a" (a letter, or two digits
    "00" to "99"): FNC1 in second position with that application indicator.
    Either way the data goes in the shortest segments.

    Raises EncodeError for data that fits no symbol of these settings,
    SettingError for a setting out of range, TypeError for one of a wrong type.
    Two QRCode objects are equal, and hash alike, when they are the same
    symbol: the same grid, so the same version, level, mask, quiet zone and
    data with its FNC1 and structured-append headers. They pickle as their
    data and settings, the structured-append part included.
    """

    __slots__ = ()

    @property
    def designator(self):
        """'version-level' as '5-M', or 'M2-L' for a Micro QR symbol ('M1',
        which has error detection only); None without a symbol (empty UTF-8 text)."""
        if self.version is None:
            return None
        if not self.micro:
            return f"{self.version}-{self.error}"
        return "M1" if self.version == 1 else f"M{self.version}-{self.error}"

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
        (missing folders are made); a file object gets the picture after it
        was made, so a failed picture leaves it untouched, and it gets all of
        it: short writes are continued, a non-blocking file is waited on (up
        to 30 s without progress), and a write that takes nothing raises
        SaveError. A text file object (io.StringIO, open(name, "w")) takes SVG
        and EPS as str.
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


# How long a save waits for a non-blocking file that takes no bytes.
_WRITE_TIMEOUT = 30.0


def _write_all(file, picture):
    """Hands the whole picture to file.write, however much each call takes.

    A non-blocking file that would block (write() returns None, or a buffered
    one raises BlockingIOError) is waited on until it takes bytes again, for
    at most _WRITE_TIMEOUT seconds without progress. A writer that returns
    None without being non-blocking follows the old convention of writers that
    return nothing: it took everything. Any other count that is not 1 to the
    bytes offered is an error, never a retry.
    """
    view = memoryview(picture)
    total = len(view)
    deadline = time.monotonic() + _WRITE_TIMEOUT
    trouble = ""  # what the last wait saw besides writability
    try:
        while view:
            try:
                written = file.write(view)
            except BlockingIOError as blocked:
                # Part of the chunk may have gone into the writer's buffer;
                # the rest waits until the file can take it.
                taken = getattr(blocked, "characters_written", 0)
                if taken:
                    view = view[taken:]
                    deadline = time.monotonic() + _WRITE_TIMEOUT
                    trouble = ""
                written = None
            else:
                if written is None and not _is_non_blocking(file):
                    return
            if written is None:
                if trouble:  # the write that was to tell why would block again
                    raise SaveError(f"cannot write the picture: {trouble} ({total - len(view)} of {total} bytes written)")
                trouble = _wait_writable(file, deadline, total - len(view), total)
                continue
            if not isinstance(written, int) or not 0 < written <= len(view):
                raise SaveError(f"cannot write the picture: write() returned {written!r} "
                                f"for {len(view)} bytes ({total - len(view)} of {total} bytes written)")
            view = view[written:]
            deadline = time.monotonic() + _WRITE_TIMEOUT
            trouble = ""
    except OSError as failure:
        if isinstance(failure, SaveError):
            raise
        raise SaveError(f"cannot write the picture: {failure}") from failure


def _descriptor(file):
    try:
        return file.fileno()
    except (AttributeError, OSError, ValueError):
        return None


def _is_non_blocking(file):
    # A raw stream's None means "would block", whatever its descriptor.
    if isinstance(file, io.RawIOBase):
        return True
    descriptor = _descriptor(file)
    return descriptor is not None and not os.get_blocking(descriptor)


_POLL_TROUBLES = ((select.POLLERR, "has an error"), (select.POLLHUP, "was hung up"))


def _wait_writable(file, deadline, done, total):
    """Waits until the file's descriptor is writable, or reports what poll saw
    instead ("descriptor N has an error"): the next write tells the reason."""
    progress = f"({done} of {total} bytes written)"
    descriptor = _descriptor(file)
    if descriptor is None:
        raise SaveError(f"cannot write the picture: the file would block and has no descriptor to wait on {progress}")
    poller = select.poll()
    poller.register(descriptor, select.POLLOUT)
    remaining = deadline - time.monotonic()
    events = poller.poll(remaining * 1000) if remaining > 0 else []
    if not events:
        raise SaveError(f"cannot write the picture: the file took no bytes for {_WRITE_TIMEOUT:g} s {progress}")
    happened = events[0][1]
    if happened & select.POLLNVAL:
        raise SaveError(f"cannot write the picture: descriptor {descriptor} is not open {progress}")
    if happened & select.POLLOUT:
        return ""
    return f"descriptor {descriptor} " + " and ".join(text for flag, text in _POLL_TROUBLES if happened & flag)


_LEVELS = {"L": 0, "M": 1, "Q": 2, "H": 3}


def structured_append(data, count=0, encoding="auto", quiet_zone=4, error="L", version=None, mask=None):
    """The text divided over up to 16 symbols that a reader joins back into it.

    Returns a list of QRCode objects, one per symbol in the order of their
    positions; each carries the structured-append header (its position, the
    number of symbols, the parity of the whole text) and its run of the text
    as one segment in the mode of the whole text, and saves and draws like
    any QRCode; ``code.structured_append`` is ``(position, total)`` from 0.
    All share one version and one level.

    count: 2 to 16 symbols, or 0 for the fewest that hold the text: in
    ``version`` when given, else in version 40 (and then the smallest version
    for that many). error: the level, "L" (default), "M", "Q" or "H".
    version: None for the smallest that holds the longest part, or 1 to 40.
    mask: None for the lowest penalty of each symbol, or 0 to 7 for all.
    Like segno's ``make_sequence(data, symbol_count=count, error=error,
    version=version, mask=mask, boost_error=False)``, with the same symbols.
    Raises EncodeError for a text that 16 symbols cannot hold or one with
    fewer characters (or bytes) than symbols, SettingError for settings out
    of range.
    """
    if isinstance(count, bool) or not isinstance(count, int) or not (count == 0 or 2 <= count <= 16):
        raise SettingError(f"count must be 0 (the fewest symbols) or 2 to 16, not {count!r}")
    level = _LEVELS.get(error.upper() if isinstance(error, str) else None)
    if level is None:
        raise SettingError(f"error must be 'L', 'M', 'Q' or 'H', not {error!r}")
    if version is not None and (isinstance(version, bool) or not isinstance(version, int) or not 1 <= version <= 40):
        raise SettingError(f"version must be None or 1 to 40, not {version!r}")
    if mask is not None and (isinstance(mask, bool) or not isinstance(mask, int) or not 0 <= mask <= 7):
        raise SettingError(f"mask must be None or 0 to 7, not {mask!r}")
    shared = (level, version or 0, -1 if mask is None else mask)
    total = _structured_append_count(_settings.symbol_settings(data)[0], _settings.encoding_value(encoding, data),
                                     _settings.quiet_zone_value(quiet_zone, None), (count, 0) + shared)
    return [QRCode(data, encoding, quiet_zone, _append=(total, index) + shared) for index in range(total)]


class DecodedSegment(typing.NamedTuple):
    """One segment of a symbol read by tessera.read, in the order of the data.

    mode: 'numeric', 'alphanumeric', 'byte', 'kanji' (data segments), or a
    header: 'eci', 'structured_append', 'fnc1_first', 'fnc1_second'.
    count: a data segment's character count field (0 for headers).
    eci: an 'eci' segment's assignment number; for a data segment the ECI in
    force (None before any).
    application_indicator: of 'fnc1_second', as QRCode(fnc1_second=) takes
    it: a letter, or two digits; None for the others.
    data: a data segment's bytes (digits and alphanumerics as ASCII, bytes
    as coded, Kanji as Shift JIS pairs); b"" for headers.
    latin1_fallback: True for a data segment whose ECI names a character set
    tessera does not know, or whose bytes are not valid in it: the symbol's
    text shows them as ISO-8859-1 instead. False for the others.
    """

    mode: str
    count: int
    eci: typing.Optional[int]
    application_indicator: typing.Optional[str]
    data: bytes
    latin1_fallback: bool


class DecodedSymbol(typing.NamedTuple):
    """A symbol tessera.read found in a picture.

    text: the data as a reader shows it (byte data by its ECI, else UTF-8
    when it is UTF-8, a leading byte-order mark dropped, else ISO-8859-1;
    Kanji from Shift JIS). data: every data segment's bytes, as coded.
    version: 1 to 40. error: the level, 'L', 'M', 'Q' or 'H'. mask: 0 to 7.
    corners: four (x, y) points in picture pixels, the symbol's outer corners
    without quiet zone: at the top-left finder pattern, the top-right one,
    the corner without one, the bottom-left one. mirrored: the picture showed
    the symbol from behind. light_on_dark: light modules on a dark ground.
    corrected: the codewords error correction repaired.
    structured_append: (index, total, parity) of a symbol of a sequence, from
    0; None otherwise. segments: tuple of DecodedSegment.
    """

    text: str
    data: bytes
    version: int
    error: str
    mask: int
    corners: typing.Tuple[typing.Tuple[float, float], ...]
    mirrored: bool
    light_on_dark: bool
    corrected: int
    structured_append: typing.Optional[typing.Tuple[int, int, int]]
    segments: typing.Tuple[DecodedSegment, ...]


def read(source, *, light_on_dark=True, mirrored=True, max_symbols=0):
    """The QR code symbols in a picture, as a list of DecodedSymbol in reading
    order of their top-left corners (top to bottom, then left to right);
    an empty list when there is none. A symbol whose data is beyond
    correction is left out: a text given is the text encoded.

    source: a path (str or os.PathLike) of a picture file; the bytes of one
    (bytes, bytearray, memoryview, or any other one-dimensional buffer);
    a binary file object to read one from; a PIL image (any mode); or an
    array of uint8 pixels through the buffer protocol (numpy's included):
    height x width grey (or x 1), or height x width x 3 (RGB) or 4 (RGBA,
    the alpha not used), of any strides. Picture files are BMP, PNG, JPEG, GIF, TIFF,
    WebP or icons.
    light_on_dark: look for light symbols on a dark ground where no dark-on-light one reads.
    mirrored: also read symbols seen from behind (mirror images).
    max_symbols: stop after that many symbols; 0 for all of them.
    Raises DecodeError for a picture that cannot be read (a file that cannot
    be opened, bytes of no picture format), TypeError for a source of another
    kind, SettingError for an option out of range. Runs without the GIL.
    """
    options = (_settings.flag(light_on_dark, "light_on_dark"), _settings.flag(mirrored, "mirrored"),
               _max_symbols(max_symbols))
    return [_decoded(fields) for fields in _read_source(source, options)]


def _max_symbols(value):
    number = _settings.integer(value, "max_symbols")
    if not 0 <= number <= 2**31 - 1:
        raise SettingError(f"max_symbols must be 0 (every symbol) or more, not {number}")
    return number


def _decoded(fields):
    return DecodedSymbol(*fields[:-1], tuple(DecodedSegment(*segment) for segment in fields[-1]))


def _read_source(source, options):
    if isinstance(source, (str, os.PathLike)):
        path = os.fsencode(source)
        try:
            path.decode("utf-8")
        except UnicodeDecodeError:  # libtessera takes UTF-8 names: read a name of other bytes here
            try:
                with open(path, "rb") as file:
                    return _read_buffer(file.read(), options)
            except OSError as failure:
                raise DecodeError(f'Cannot open file "{os.fsdecode(path)}". {failure.strerror}') from failure
        return _read_file(path, options)
    if _is_pil_image(source):
        return _read_buffer(_pil_pixels(source), options)
    if hasattr(source, "read") and not isinstance(source, memoryview):
        if isinstance(source, io.TextIOBase):
            raise TypeError("read needs a binary file object (open(name, 'rb'), io.BytesIO), not a text one")
        data = source.read()
        if not isinstance(data, (bytes, bytearray, memoryview)):
            raise TypeError(f"the file object's read() gave {type(data).__name__}, not bytes")
        return _read_buffer(data, options)
    try:
        memoryview(source).release()
    except TypeError:
        raise TypeError("read takes a path, the bytes of a picture, a binary file object, a PIL image or an array "
                        f"of pixels, not {type(source).__name__}") from None
    return _read_buffer(source, options)


def _is_pil_image(source):
    image_module = sys.modules.get("PIL.Image")
    return image_module is not None and isinstance(source, image_module.Image)


# Pillow's modes that keep colour; the others are read as grey.
_PIL_COLOUR = frozenset(("P", "PA", "RGBX", "RGBa", "CMYK", "YCbCr", "LAB", "HSV"))


def _pil_pixels(image):
    """A PIL image's pixels as a buffer of height x width (x 3 or 4) bytes."""
    mode = image.mode
    if mode not in ("L", "RGB", "RGBA"):
        if mode in ("I", "F") or mode.startswith("I;"):
            image = _eight_bit(image)
        image = image.convert("RGB" if mode in _PIL_COLOUR else "L")
    width, height = image.size
    channels = {"L": 1, "RGB": 3, "RGBA": 4}[image.mode]
    shape = (height, width) if channels == 1 else (height, width, channels)
    return memoryview(image.tobytes()).cast("B", shape)


def _eight_bit(image):
    """Pillow's 32-bit integer and float pictures (16-bit PNG and TIFF files
    among them) scaled to 0 .. 255, which its own conversion to "L" clips."""
    if image.mode.startswith("I;"):
        image = image.convert("I")
    low, high = image.getextrema()
    if image.mode == "F" and 0 <= low and high <= 1:
        return image.point(lambda value: value * 255)
    if high > 255:
        return image.point(lambda value: value * (255 / high))
    return image
