#pragma once
// Text to module grid, without quiet zone: at error-correction level L, or under opt-in options.

#include <cstdint>
#include <string_view>
#include <vector>

#include "encoder/BitGrid.h"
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

// The same symbol as bit rows, with no record and no matrix on the way, for
// the grids the facade writes: row Y's module X is rows.Line[Y] bit X, for
// Y and X below side; the other lines and bits of rows are not defined.
// Raises as above, before rows is touched.
void EncodeToRows(std::u16string_view text, TQRCodeEncoding encoding, Fast::TBitGrid& rows, int32_t& side);
// The same under the options; info receives what the symbol is.
void EncodeToRows(std::u16string_view text, TQRCodeEncoding encoding, const TSymbolOptions& options,
                  Fast::TBitGrid& rows, int32_t& side, TSymbolInfo& info);

// The same under the options; info (may be null) receives what the symbol is.
// Default options without info take the path above.
void EncodeToGrid(std::u16string_view text, TQRCodeEncoding encoding, const TSymbolOptions& options,
                  std::vector<uint8_t>& cells, int32_t& side, TSymbolInfo* info);

} // namespace Varno::Common::QRCode
