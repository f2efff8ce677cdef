#pragma once
// Every symbol of a structured-append division of the generator's text, for
// the callers that want them all at once; one symbol alone is the
// generator's own, with TSymbolOptions::AppendCount and AppendIndex set.

#include <cstdint>
#include <vector>

#include "encoder/SymbolOptions.h"
#include "generator/QCodeGenerator.h"

namespace QRCodeGenerator {

struct TAppendSymbol {
    TModuleGrid Grid; // quiet zone included, as GetMatrix gives it
    Varno::Common::QRCode::TSymbolInfo Info;
};

// The text of the current settings divided over count symbols (0: the fewest
// that hold it, 2 .. 16: that many), under the generator's other options; its
// own part setting is not used. Raises the encoder's EQRCodeError when the
// text cannot be divided.
std::vector<TAppendSymbol> StructuredAppendSymbols(const TQCodeGenerator& generator, int32_t count);

} // namespace QRCodeGenerator
