#pragma once
// What the sampler's tests hand it: a drawn picture after a plain threshold
// (the finder triple comes from the placement: Testing::TrueFinders).

#include <cstdint>

#include "DecoderPictures.h"
#include "decoder/DecoderTypes.h"

namespace Testing {

// Dark where the grey value is below the middle.
Varno::Common::QRDecoder::TBinaryImage Threshold(const TGreyPicture& picture);

} // namespace Testing
