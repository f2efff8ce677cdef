#pragma once
// From a module grid to the symbol's contents: format and version
// information with their BCH correction, unmasking, codeword reading and
// de-interleaving, Reed-Solomon correction of every block, and the parse of
// the data segments.

#include <cstdint>
#include <optional>

#include "decoder/DecoderTypes.h"
#include "decoder/QRDecoder.h"

namespace Varno::Common::QRDecoder {

enum class TGridFailure : uint8_t {
    None,
    BadSide,          // not 21 .. 177 modules in steps of 4
    FormatUnreadable, // neither copy of the format information within 3 bits of a code word
    VersionUnreadable,
    BlockUncorrectable, // a block has more errors than its error correction codewords mend
    BadData,            // the corrected data does not parse (unknown mode, count past the end...)
};

struct TGridResult {
    std::optional<TDecodedSymbol> Symbol;
    TGridFailure Failure = TGridFailure::None;
};

// Reads the grid; Corners are left in grid units ((0,0), (Side,0), (Side,Side), (0,Side)).
// With tryMirrored, a grid that does not read is read again transposed
// (Mirrored then true, and the corners those of the grid as it lies); when
// neither reads, the failure of the reading that came further. A grid of
// version 7 or more reads only when one of its version blocks names its
// version or neither block reads. A Dark or a non-empty Unsure of another
// size than Side x Side is BadSide. Never raises for the grid's contents
// (std::bad_alloc may pass).
TGridResult DecodeGrid(const TModuleGrid& grid, bool tryMirrored = true);

// The version that 18 version-information bits (bit 17 the most significant,
// as ISO/IEC 18004 Annex D numbers them) are nearest to, 7 .. 40, or 0 when
// none is within 3 bits.
int32_t DecodeVersionBits(uint32_t bits) noexcept;

// Level and mask from 15 format bits as read (mask pattern 101010000010010
// still applied), or false when no code word is within 3 bits.
bool DecodeFormatBits(uint32_t bits, TLevel& level, int32_t& mask) noexcept;

} // namespace Varno::Common::QRDecoder
