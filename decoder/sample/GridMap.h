#pragma once
// Grid to picture, region by region: between the centres of neighbouring
// alignment patterns each region has a perspective transform of its own, so
// that a symbol printed on a curve or photographed askew is followed module
// by module. Outside the outermost centres the nearest region's transform
// goes on.

#include <cstdint>
#include <vector>

#include "decoder/DecoderTypes.h"
#include "decoder/sample/Sample.h"

namespace Varno::Common::QRDecoder::Sampling {

class TGridMap {
public:
    // One region: the whole grid through one transform.
    explicit TGridMap(const TPerspectiveTransform& whole);
    // Regions between the grid lines `lines` (ascending, the same down as
    // across) whose crossings land on `points` (lines.size() squared, row by
    // row).
    TGridMap(std::vector<float> lines, const std::vector<TPointF>& points);

    TPointF Map(float x, float y) const noexcept;

private:
    size_t RegionOf(float coordinate) const noexcept;

    std::vector<float> FLines;                   // empty for one region
    std::vector<TPerspectiveTransform> FRegions; // (lines - 1) squared, row by row
};

// The map for the triple's symbol read as `version`: the finders and the
// bottom-right alignment pattern (when the version has one and it is found)
// give one transform; from version 7 on, every other alignment pattern is
// looked for near where its found neighbours say, and the map follows them.
// `whole` receives the one transform.
TGridMap MapSymbol(const TBinaryImage& image, const TFinderTriple& triple, int32_t version,
                   TPerspectiveTransform& whole);

} // namespace Varno::Common::QRDecoder::Sampling
