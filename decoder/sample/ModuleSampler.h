#pragma once
// Reading modules off the binary picture at the points a grid map gives.

#include <cstdint>

#include "decoder/DecoderTypes.h"
#include "decoder/sample/GridMap.h"

namespace Varno::Common::QRDecoder::Sampling {

// Side x side modules, each the majority of five points around its centre
// (its centre alone where a module is under 3 pixels). A module whose centre
// falls outside the picture is light and marked Unsure (Unsure stays empty
// when every centre is inside).
TModuleGrid SampleGrid(const TBinaryImage& image, const TGridMap& map, int32_t side);

// The 18 bits of one copy of the version information (bit 17 the most
// significant, bit i at column side - 11 + i % 3, row i / 3): the block left
// of the top-right finder, or its transpose above the bottom-left finder.
uint32_t ReadVersionBits(const TBinaryImage& image, const TGridMap& map, int32_t side, bool bottomLeft);

} // namespace Varno::Common::QRDecoder::Sampling
