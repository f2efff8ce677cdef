#pragma once
// Finding symbols in a picture: a local threshold that copes with uneven
// light, and the finder patterns (dark-light-dark-light-dark in 1:1:3:1:1)
// grouped into the triples that may be symbols.

#include <vector>

#include "decoder/DecoderTypes.h"
#include "decoder/QRDecoder.h"

namespace Varno::Common::QRDecoder {

// The picture after a local threshold; lightOnDark inverts the result, so
// that an inverted symbol's modules come out dark.
TBinaryImage Binarise(const TGreyView& picture, bool lightOnDark = false);

// Every finder pattern found in the binary picture.
std::vector<TFinderPattern> FindFinderPatterns(const TBinaryImage& image);

// The triples of patterns that may be symbols, the most likely first; a
// pattern may be in more than one.
std::vector<TFinderTriple> GroupFinderPatterns(const std::vector<TFinderPattern>& patterns);

} // namespace Varno::Common::QRDecoder
