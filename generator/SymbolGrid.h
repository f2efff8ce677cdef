#pragma once
// The module grid of one text, as a fresh symbol facade shows it once given
// the encoding (its low 8 bits), the quiet zone and then the text: the text
// is encoded once, under its own encoding. (Text first would encode it under
// the facade's default UTF-8 as well, and fail for texts that only fit their
// own encoding, such as 3,000 digits under qrNumeric.)

#include <cstdint>
#include <string>

#include "encoder/QRCodeSymbol.h"
#include "generator/QCodeGenerator.h"

namespace QRCodeGenerator {

using TCellAllocator = Varno::Common::QRCode::TQRCodeSymbol::TCellAllocator;

// Raises the facade's exception when no version holds the text.
// Under opt-in options, info (may be null) receives what the symbol is.
TModuleGrid EncodeModuleGrid(const std::u16string& data, uint32_t encoding, int32_t quietZone,
                             const Varno::Common::QRCode::TSymbolOptions& options = {},
                             Varno::Common::QRCode::TSymbolInfo* info = nullptr);

// The same grid written into memory that allocate(context, Rows * Columns)
// returns, for callers that hand out memory of their own; returns Rows (=
// Columns), 0 without a call to allocate for an empty grid.
int32_t WriteModuleGrid(const std::u16string& data, uint32_t encoding, int32_t quietZone, TCellAllocator allocate,
                        void* context, const Varno::Common::QRCode::TSymbolOptions& options = {},
                        Varno::Common::QRCode::TSymbolInfo* info = nullptr);

} // namespace QRCodeGenerator
