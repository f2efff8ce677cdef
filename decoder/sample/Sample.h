#pragma once
// From three finder patterns to a module grid: the version estimated from
// their distance and read from the version information, the alignment
// pattern looked for, a perspective transform from grid to picture, and the
// grid sampled through it.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "decoder/DecoderTypes.h"
#include "decoder/QRDecoder.h"

namespace Varno::Common::QRDecoder {

// Maps grid coordinates (module units, (0, 0) the symbol's outer top-left
// corner) onto picture coordinates.
class TPerspectiveTransform {
public:
    // The transform that takes the four source points onto the four destination points.
    static TPerspectiveTransform FromQuadrilaterals(const std::array<TPointF, 4>& source,
                                                    const std::array<TPointF, 4>& destination);
    TPointF Map(float x, float y) const noexcept;

private:
    float A[9]{};
};

struct TSampledSymbol {
    TModuleGrid Grid;
    TPerspectiveTransform GridToPicture;
};

// The grid of the symbol the triple marks, for each version worth trying,
// the likeliest first (the version information's, the finder distance's,
// its neighbours). Empty when the triple cannot be a symbol.
std::vector<TSampledSymbol> SampleSymbol(const TBinaryImage& image, const TFinderTriple& triple);

} // namespace Varno::Common::QRDecoder
