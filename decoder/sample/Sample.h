#pragma once
// From three finder patterns to a module grid: the version estimated from
// their distance and read from the version information, the alignment
// patterns looked for, a perspective transform from grid to picture (one per
// region between alignment patterns in the larger versions, so that a curved
// or tilted print is followed), and the grid sampled through it.
//
// Everything here reads only the binary picture it is given and allocates per
// symbol, never per pixel; functions are safe to call from several threads on
// different or the same (const) pictures.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "decoder/DecoderTypes.h"
#include "decoder/QRDecoder.h"

namespace Varno::Common::QRDecoder {

// Maps grid coordinates (module units, (0, 0) the symbol's outer top-left
// corner) onto picture coordinates. Computed in double: a 177-module grid over
// a picture thousands of pixels wide keeps its sampling points to well under
// a hundredth of a pixel.
class TPerspectiveTransform {
public:
    // The identity.
    TPerspectiveTransform() noexcept;
    // The transform that takes the four source points onto the four destination
    // points (corresponding in order). Points given in order around a
    // quadrilateral; three of either four on one line give a degenerate
    // transform that maps everything far outside any picture.
    static TPerspectiveTransform FromQuadrilaterals(const std::array<TPointF, 4>& source,
                                                    const std::array<TPointF, 4>& destination);
    // The unit square (0,0), (1,0), (1,1), (0,1) onto the quadrilateral.
    static TPerspectiveTransform SquareToQuadrilateral(const std::array<TPointF, 4>& quadrilateral);
    // First this transform, then next.
    TPerspectiveTransform Then(const TPerspectiveTransform& next) const noexcept;
    // The inverse (the adjugate, which maps the same up to scale).
    TPerspectiveTransform Inverse() const noexcept;
    TPointF Map(float x, float y) const noexcept;

private:
    // X = (A0 x + A1 y + A2) / w, Y = (A3 x + A4 y + A5) / w, w = A6 x + A7 y + A8.
    double A[9]{};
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
