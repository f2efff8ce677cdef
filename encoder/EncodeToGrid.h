#pragma once
// Text to module grid, without quiet zone: at error-correction level L, or under opt-in options.

#include <cstdint>
#include <string_view>
#include <vector>

#include "encoder/QRCodeEncoding.h"
#include "encoder/QRCodeTypes.h"
#include "encoder/SymbolOptions.h"

namespace Varno::Common::QRCode {

// result[X][Y] is true when the module at column X, row Y is dark. Raises
// EQRCodeError when no version holds the data; result is then untouched.
void EncodeToGrid(std::u16string_view text, TQRCodeEncoding encoding, T2DBooleanArray& result);
T2DBooleanArray EncodeToGrid(std::u16string_view text, TQRCodeEncoding encoding);

// The same grid as side x side bytes, row-major (index Y * side + X), 1 = dark.
void EncodeToGrid(std::u16string_view text, TQRCodeEncoding encoding, std::vector<uint8_t>& cells, int32_t& side);

// The same under the options; info (may be null) receives what the symbol is.
// Default options without info take the path above.
void EncodeToGrid(std::u16string_view text, TQRCodeEncoding encoding, const TSymbolOptions& options,
                  std::vector<uint8_t>& cells, int32_t& side, TSymbolInfo* info);

} // namespace Varno::Common::QRCode
