#pragma once
// One pass of the driver over one grey picture in one polarity: threshold,
// finder patterns, their triples, and for each triple not yet part of a read
// symbol the candidate grids until one reads.

#include <vector>

#include "decoder/DecoderTypes.h"
#include "decoder/QRDecoder.h"
#include "decoder/locate/Locate.h"

namespace Varno::Common::QRDecoder::Driver {

// What the passes found so far: the symbols, and the finder centres (in the
// caller's picture pixels) of each, so that a later triple using one is skipped.
struct TSearchState {
    std::vector<TDecodedSymbol> Symbols;
    std::vector<TPointF> UsedCentres;
    std::vector<float> UsedModuleSizes;
};

// Adds the symbols this pass reads to state (stopping at options.MaxSymbols
// when that is not 0). scale: picture pixels per pixel of `picture` (2 for a
// half-size copy), applied to the corners and centres kept; neighbourhood:
// the threshold's (see Binarise).
void SearchPicture(const TGreyView& picture, bool lightOnDark, float scale, const TDecodeOptions& options,
                   TSearchState& state, TNeighbourhood neighbourhood = TNeighbourhood::Wide);

} // namespace Varno::Common::QRDecoder::Driver
