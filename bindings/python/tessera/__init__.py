"""QR code symbols (ISO/IEC 18004 Model 2, level L, versions 1-40) from libtessera.

    import tessera
    code = tessera.QRCode("HELLO WORLD")
    code.save("hello.png", size=300)

A QRCode is made once and never changes; its grid, pictures and saves may be
used from several threads at once, and libtessera runs without the GIL.
"""

import io
import os
import select
import time

from ._tessera import EncodeError, Error, SaveError, __version__
from ._tessera import PictureKind as _PictureKind
from ._tessera import QRCode as _QRCode
from ._tessera import _structured_append_count

__all__ = ["QRCode", "Error", "EncodeError", "SaveError", "structured_append"]

_KINDS = {"png": _PictureKind.PNG, "bmp": _PictureKind.BMP, "svg": _PictureKind.SVG, "eps": _PictureKind.EPS}


def _picture_kind(kind, name):
    if kind is not None:
        try:
            return _KINDS[kind.lower()]
        except (KeyError, AttributeError):
            raise EncodeError(f"kind must be 'png', 'bmp', 'svg' or 'eps', not {kind!r}") from None
    # As the command-line tool does: BMP, SVG or EPS by the extension, PNG otherwise.
    if isinstance(name, bytes):
        name = os.fsdecode(name)
    if isinstance(name, str):
        extension = os.path.splitext(name)[1].lower().lstrip(".")
        if extension in ("bmp", "svg", "eps"):
            return _KINDS[extension]
    return _PictureKind.PNG


class QRCode(_QRCode):
    """The symbol of data at level L, in the smallest version that holds it.

    QRCode(data, encoding="auto", quiet_zone=None, micro=False): micro=True
    gives the smallest Micro QR symbol (M1 to M4) that holds data, or raises
    EncodeError saying why; micro="auto" gives one where it fits, else a QR
    code symbol; quiet_zone None is 4 modules, or 2 around a Micro QR symbol.
    gs1=True: data is GS1's bracketed form, "(01)09521234543213(10)ABC"; each
    AI is checked (an unknown AI, a wrong length, a letter where digits go, a
    wrong check digit raise EncodeError naming the AI) and the symbol carries
    the element string behind FNC1 in first position, a group separator after
    each field of variable length but the last. fnc1_second="a" (a letter, or
    two digits "00" to "99"): FNC1 in second position with that application
    indicator. Either way the data goes in the shortest segments.
    """

    __slots__ = ()

    def save(self, destination, kind=None, size=200, color=0x000000, background=0xFFFFFF):
        """Writes the picture to a path or to a binary file object.

        A path is replaced only by a complete picture (missing folders are
        made); a file object gets the picture after it was made, so a failed
        picture leaves it untouched, and it gets all of it: short writes are
        continued, a non-blocking file is waited on (up to 30 s without
        progress), and a write that takes nothing raises SaveError.
        """
        if hasattr(destination, "write"):
            picture = self._picture(_picture_kind(kind, getattr(destination, "name", None)), size, color, background)
            _write_all(destination, picture)
            return
        path = os.fspath(destination)
        self._save_file(_picture_kind(kind, path), os.fsencode(path), size, color, background)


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
    Raises EncodeError for a text that 16 symbols cannot hold, one with fewer
    characters (or bytes) than symbols, and settings out of range.
    """
    if isinstance(count, bool) or not isinstance(count, int) or not (count == 0 or 2 <= count <= 16):
        raise EncodeError(f"count must be 0 (the fewest symbols) or 2 to 16, not {count!r}")
    level = _LEVELS.get(error.upper() if isinstance(error, str) else None)
    if level is None:
        raise EncodeError(f"error must be 'L', 'M', 'Q' or 'H', not {error!r}")
    if version is not None and (isinstance(version, bool) or not isinstance(version, int) or not 1 <= version <= 40):
        raise EncodeError(f"version must be None or 1 to 40, not {version!r}")
    if mask is not None and (isinstance(mask, bool) or not isinstance(mask, int) or not 0 <= mask <= 7):
        raise EncodeError(f"mask must be None or 0 to 7, not {mask!r}")
    shared = (level, version or 0, -1 if mask is None else mask)
    total = _structured_append_count(data, encoding, quiet_zone, (count, 0) + shared)
    return [QRCode(data, encoding, quiet_zone, _append=(total, index) + shared) for index in range(total)]
