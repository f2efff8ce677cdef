#pragma once
// tessera.read's native half: pictures and pixel buffers through
// libtessera's tessera_decode_*, without the GIL.

#include <pybind11/pybind11.h>

namespace TesseraPython {

// _read_file(path: bytes (UTF-8), options) and _read_buffer(buffer, options),
// options (light_on_dark, mirrored, max_symbols) as tessera.read checked
// them; each gives a list of symbol tuples (see tessera.DecodedSymbol).
void RegisterReader(pybind11::module_& m);

} // namespace TesseraPython
