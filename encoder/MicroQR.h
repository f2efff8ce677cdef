#pragma once
// Micro QR symbols M1 .. M4: one finder pattern, timing along row 0 and
// column 0, four masks chosen by the dark modules along the two outer edges,
// one block of Reed-Solomon codewords, a final 4-bit data codeword in M1 and M3.

#include <cstdint>
#include <string_view>

#include "encoder/BitGrid.h"
#include "encoder/Mode.h"
#include "encoder/QRCodeEncoding.h"
#include "encoder/SymbolOptions.h"

namespace Varno::Common::QRCode::Fast {

constexpr int32_t kMicroVersions = 4; // M1 .. M4
constexpr int32_t kMicroMasks = 4;
constexpr int32_t MicroSide(int32_t version) noexcept { return 9 + 2 * version; }

// Whether the version (1 .. 4) has the level: M1 only detects errors (its
// symbols stand at level L), M2 and M3 have L and M, M4 L, M and Q.
constexpr bool MicroHasLevel(int32_t version, int32_t level) noexcept {
    return level >= kLevelL && level <= (version == 1 ? kLevelL : version == 4 ? kLevelQ : kLevelM);
}
// Data bits of the version at the level (the 4-bit final codeword of M1 and M3 counted).
int32_t MicroDataBits(int32_t version, int32_t level) noexcept;
int32_t MicroErrorCodewords(int32_t version, int32_t level) noexcept;
// The mode indicator's width (0 .. 3 bits) and the count field's; 0 for a mode the version lacks.
constexpr int32_t MicroModeIndicatorWidth(int32_t version) noexcept { return version - 1; }
int32_t MicroCountFieldWidth(TMode mode, int32_t version) noexcept;
// The symbol number of the format information: 0 for M1, 1 .. 7 for M2-L .. M4-Q.
int32_t MicroSymbolNumber(int32_t version, int32_t level) noexcept;
// The 15-bit format word: symbol number and mask behind their BCH bits, XOR 0x4445.
uint32_t MicroFormatWord(int32_t version, int32_t level, int32_t mask) noexcept;

// The Micro QR symbol of the text under the options (options.Micro on or auto):
// the smallest version (within the version settings) that holds the one
// segment at the level. Returns false when none does and options.Micro is
// auto (the caller makes a QR symbol); raises EQRCodeError, saying why, when
// options.Micro is on. rows' lines below side are written; info is filled.
bool EncodeMicroRows(std::u16string_view text, TQRCodeEncoding encoding, const TSymbolOptions& options, TBitGrid& rows,
                     int32_t& side, TSymbolInfo& info);

// The modules of the symbol from its codewords (data then error correction,
// one block): function patterns, placement, the given mask or (mask -1) the
// one of highest edge score, format information. Returns the mask.
int32_t BuildMicroRows(const uint8_t* codewords, int32_t version, int32_t level, int32_t mask, TBitGrid& rows) noexcept;

// The edge score of a finished symbol: SUM1, the dark modules of the right
// column, SUM2, those of the bottom row (both without the timing module);
// the smaller times 16 plus the larger.
int32_t MicroEdgeScore(const TBitGrid& rows, int32_t side) noexcept;

} // namespace Varno::Common::QRCode::Fast
