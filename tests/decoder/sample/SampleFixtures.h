#pragma once
// What the sampler's tests hand it: a drawn picture after a plain threshold,
// and the finder triple its placement says, as a finder search would give it.

#include <cstdint>

#include "DecoderPictures.h"
#include "decoder/DecoderTypes.h"

namespace Testing {

// Dark where the grey value is below the middle.
Varno::Common::QRDecoder::TBinaryImage Threshold(const TGreyPicture& picture);

// The finder centres and module sizes of a symbol of that side drawn at the placement.
Varno::Common::QRDecoder::TFinderTriple TrueTriple(int32_t side, const TPlacement& placement);

} // namespace Testing
