#pragma once
// The matrix stage of EncodeText: places the final codeword stream once
// (DataPlacement), runs the eight mask trials on bit grids (MaskChoice) and
// writes the winning trial into a TByteMatrix. The result equals SelectMask followed by BuildMatrix with
// the chosen mask; nothing is allocated per trial.

#include <cstdint>

#include "encoder/ByteMatrix.h"

namespace Varno::Common::QRCode::Fast {

// codewords: the 8 * total-codewords-bit stream of the version as bytes.
// matrix: side x side. Returns the chosen mask (0 .. 7). fixedMask 0 .. 7
// skips the trials and builds the symbol with that mask.
int32_t BuildBestSymbol(const uint8_t* codewords, int32_t version, int32_t levelBits, TByteMatrix& matrix,
                        int32_t fixedMask = -1);

} // namespace Varno::Common::QRCode::Fast
