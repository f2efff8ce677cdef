#pragma once
// One triple's candidate grids, made one at a time: the driver stops at the
// first that reads, so a clean symbol costs one sampling.

#include <cstdint>
#include <vector>

#include "decoder/DecoderTypes.h"
#include "decoder/sample/GridMap.h"
#include "decoder/sample/Sample.h"

namespace Varno::Common::QRDecoder::Sampling {

class TSymbolSampler {
public:
    // Refines the finder centres and works out the versions worth trying; keeps
    // a reference to the image.
    TSymbolSampler(const TBinaryImage& image, const TFinderTriple& triple);

    // The likeliest first: one the version information confirms (read through
    // the map of the estimate and of its neighbours), the estimate from the
    // finder distances, one more, one less, a version the information named
    // that its map did not confirm. Empty when the triple cannot be a symbol.
    const std::vector<int32_t>& Versions() const noexcept { return FVersions; }

    // The grid read as that version (any of 1 .. 40).
    TSampledSymbol Sample(int32_t version);

private:
    struct TMapped {
        int32_t Version;
        TPerspectiveTransform Whole;
        TGridMap Map;
    };
    const TMapped& MapFor(int32_t version);

    const TBinaryImage& FImage;
    TFinderTriple FTriple;
    std::vector<int32_t> FVersions;
    std::vector<TMapped> FMaps; // the few maps made so far
};

} // namespace Varno::Common::QRDecoder::Sampling
