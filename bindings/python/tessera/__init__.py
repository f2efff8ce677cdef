"""QR code symbols (ISO/IEC 18004 Model 2, level L, versions 1-40) from libtessera.

    import tessera
    code = tessera.QRCode("HELLO WORLD")
    code.save("hello.png", size=300)

A QRCode is made once and never changes; its grid, pictures and saves may be
used from several threads at once, and libtessera runs without the GIL.
"""

import os

from ._tessera import EncodeError, Error, SaveError, __version__
from ._tessera import PictureKind as _PictureKind
from ._tessera import QRCode as _QRCode

__all__ = ["QRCode", "Error", "EncodeError", "SaveError"]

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
    """The symbol of data at level L, in the smallest version that holds it."""

    __slots__ = ()

    def save(self, destination, kind=None, size=200, color=0x000000, background=0xFFFFFF):
        """Writes the picture to a path or to a binary file object.

        A path is replaced only by a complete picture (missing folders are
        made); a file object gets the whole picture in one write, after it
        was made, so a failure leaves it untouched.
        """
        if hasattr(destination, "write"):
            picture = self._picture(_picture_kind(kind, getattr(destination, "name", None)), size, color, background)
            _write_all(destination, picture)
            return
        path = os.fspath(destination)
        self._save_file(_picture_kind(kind, path), os.fsencode(path), size, color, background)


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
