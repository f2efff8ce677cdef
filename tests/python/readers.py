"""The two readers of a grey picture that the distortion tests compare:
tessera.read, as a user calls it, and zbar's C library through ctypes (a
black box), on the same pixels."""

import ctypes
import ctypes.util

import numpy as np

import tessera


def tessera_texts(pixels):
    """The texts of the symbols tessera finds in a grey numpy array."""
    return [found.text for found in tessera.read(np.ascontiguousarray(pixels, dtype=np.uint8))]


class _Zbar:
    QRCODE = 64
    CFG_ENABLE = 0

    def __init__(self):
        path = ctypes.util.find_library("zbar")
        if path is None:
            raise RuntimeError("libzbar is not installed (libzbar0)")
        lib = ctypes.CDLL(path)
        lib.zbar_image_scanner_create.restype = ctypes.c_void_p
        lib.zbar_image_scanner_set_config.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int]
        lib.zbar_image_create.restype = ctypes.c_void_p
        lib.zbar_image_destroy.argtypes = [ctypes.c_void_p]
        lib.zbar_image_set_format.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        lib.zbar_image_set_size.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_uint]
        lib.zbar_image_set_data.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
        lib.zbar_scan_image.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        lib.zbar_image_first_symbol.argtypes = [ctypes.c_void_p]
        lib.zbar_image_first_symbol.restype = ctypes.c_void_p
        lib.zbar_symbol_next.argtypes = [ctypes.c_void_p]
        lib.zbar_symbol_next.restype = ctypes.c_void_p
        lib.zbar_symbol_get_data.argtypes = [ctypes.c_void_p]
        lib.zbar_symbol_get_data.restype = ctypes.c_void_p
        lib.zbar_symbol_get_data_length.argtypes = [ctypes.c_void_p]
        lib.zbar_symbol_get_data_length.restype = ctypes.c_uint
        self._lib = lib
        self._y800 = int.from_bytes(b"Y800", "little")
        # One scanner for every picture, as a program that reads many would
        # keep it (the benchmark times zbar this way); QR only, so that a
        # stray match of another symbology is never counted.
        self._scanner = lib.zbar_image_scanner_create()
        lib.zbar_image_scanner_set_config(self._scanner, 0, self.CFG_ENABLE, 0)
        lib.zbar_image_scanner_set_config(self._scanner, self.QRCODE, self.CFG_ENABLE, 1)

    def texts(self, pixels):
        lib = self._lib
        pixels = np.ascontiguousarray(pixels, dtype=np.uint8)
        height, width = pixels.shape
        image = lib.zbar_image_create()
        try:
            lib.zbar_image_set_format(image, self._y800)
            lib.zbar_image_set_size(image, width, height)
            lib.zbar_image_set_data(image, pixels.ctypes.data, pixels.size, None)
            lib.zbar_scan_image(self._scanner, image)
            found = []
            symbol = lib.zbar_image_first_symbol(image)
            while symbol:
                data = ctypes.string_at(lib.zbar_symbol_get_data(symbol), lib.zbar_symbol_get_data_length(symbol))
                found.append(data.decode("utf-8", "replace"))
                symbol = lib.zbar_symbol_next(symbol)
            return found
        finally:
            lib.zbar_image_destroy(image)


_zbar = None


def zbar_texts(pixels):
    """The texts of the QR symbols zbar finds in a grey numpy array."""
    global _zbar
    if _zbar is None:
        _zbar = _Zbar()
    return _zbar.texts(pixels)


def outcome(case, texts):
    """'read' when texts are exactly the case's symbols (in any order),
    'missed' when some are missing and nothing else was found, 'wrong' when
    a text turned up that the picture does not hold, or one was read twice."""
    expected = sorted(case.texts)
    if sorted(texts) == expected:
        return "read"
    if len(set(texts)) == len(texts) and set(texts) <= set(case.texts):
        return "missed"
    return "wrong"
