#pragma once
// The format and version information: the nearest code word of the BCH(15, 5)
// and BCH(18, 6) codes to what a grid shows, and the two copies of each read
// out of a grid. A copy more than 3 bits from every code word does not read.

#include <cstdint>

#include "decoder/DecoderTypes.h"
#include "decoder/QRDecoder.h"

namespace Varno::Common::QRDecoder::Grid {

// Code words differ in at least 7 bits, so up to 3 wrong bits still name one.
constexpr int32_t MaxBchErrors = 3;

// A copy of the format information as read: the level and mask it names and
// how many of its 15 bits were wrong (MaxBchErrors + 1 when it does not read).
struct TFormatReading {
    TLevel Level = TLevel::L;
    int32_t Mask = 0;
    int32_t Errors = MaxBchErrors + 1;
    bool Read() const noexcept { return Errors <= MaxBchErrors; }
};

// The nearest of the 32 format words to 15 bits as read (bit 0 the one at (8, 0)).
TFormatReading NearestFormat(uint32_t bits) noexcept;

// Both copies of the grid's format information, the better one first (the
// copy around the top-left finder first when both are as good). Side must be valid.
void ReadFormatCopies(const TModuleGrid& grid, TFormatReading (&copies)[2]) noexcept;

// The version the grid's version information names, 7 .. 40, or 0 when
// neither block reads. When both read and disagree, the one nearer its word
// wins. Side must be at least 45 (version 7).
struct TVersionReading {
    int32_t Version = 0; // the better block's
    int32_t Other = 0;   // the other block's, 0 when it does not read
};
TVersionReading ReadVersionBlocks(const TModuleGrid& grid) noexcept;

} // namespace Varno::Common::QRDecoder::Grid
