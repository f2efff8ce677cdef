#pragma once
// Finding symbols in a picture: a local threshold that copes with uneven
// light, and the finder patterns (dark-light-dark-light-dark in 1:1:3:1:1)
// grouped into the triples that may be symbols.
//
// The three steps keep no state and touch nothing shared, so that calls on
// different pictures may run on different threads. Each reads every pixel a
// bounded number of times (the threshold twice, the pattern search once per
// row plus short lines through each candidate), with no allocation per
// pixel; grouping pairs each pattern with at most its 64 nearest partners.

#include <vector>

#include "decoder/DecoderTypes.h"
#include "decoder/QRDecoder.h"

namespace Varno::Common::QRDecoder {

// How far around a pixel its threshold looks, and what it takes there.
// Wide: halfway between the darkest and lightest pixel of 5 x 5 tiles of 8
// pixels, steady over wide margins and large modules. Narrow: the mean of
// 3 x 3 tiles, which follows light that changes within a few modules (a
// bright spot whose middle leaves 12 grey levels, the edge of a shadow) and
// keeps the light modules between dark ones in a blurred symbol, at the
// price of stray dark pixels where a wide margin's light falls steeply.
enum class TNeighbourhood : uint8_t { Wide, Narrow };

// The picture after a local threshold; lightOnDark inverts the result, so
// that an inverted symbol's modules come out dark. An empty view gives an
// empty image; raises std::invalid_argument for a view whose size or stride
// is not consistent.
TBinaryImage Binarise(const TGreyView& picture, bool lightOnDark = false,
                      TNeighbourhood neighbourhood = TNeighbourhood::Wide);

// Every finder pattern found in the binary picture, the ones met on most
// rows first, each with its module size and the direction of its sides.
// Raises std::invalid_argument when Dark does not hold Width x Height bytes.
std::vector<TFinderPattern> FindFinderPatterns(const TBinaryImage& image);

// The triples of patterns that may be symbols, the most likely first; a
// pattern may be in more than one. Patterns of unmeasured direction
// (Orientation < 0) pair by distance, size and angle alone. Only the first
// 160 patterns are looked at.
std::vector<TFinderTriple> GroupFinderPatterns(const std::vector<TFinderPattern>& patterns);

} // namespace Varno::Common::QRDecoder
