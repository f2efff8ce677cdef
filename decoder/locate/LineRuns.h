#pragma once
// The five runs of a finder pattern (dark, light, dark, light, dark) along a
// line through a point of its centre, and the test of their proportions.
// The rings of a finder are concentric squares, so every line through the
// centre, at any angle to the symbol, cuts them in 1:1:3:1:1.

#include <array>
#include <cstddef>
#include <cstdint>

#include "decoder/DecoderTypes.h"

namespace Varno::Common::QRDecoder::Locate {

// Run lengths in pixels (steps along the line), outer dark first.
using TFiveRuns = std::array<int32_t, 5>;

// Whether the runs are in 1:1:3:1:1, within the tolerance that blur, a
// threshold's bias, perspective and 2-pixel modules need; a total below 7
// pixels (modules under a pixel) never is.
bool InFinderProportion(const TFiveRuns& runs) noexcept;

// The runs found along a line, in steps from the starting point (negative
// before it, positive after).
struct TLineRuns {
    TFiveRuns Runs{};
    // Where the pattern's centre lies along the line, in steps from the
    // starting pixel's centre: the mean of the centre run's middle and the
    // midpoint of the two outer dark runs' middles.
    float Centre = 0;
    // Steps between the middles of the two outer dark runs: 6 modules across the line.
    float Span = 0;
};

// The runs along the line through pixel (x, y) in steps of (dx, dy) (each
// -1, 0 or 1), the centre run being the dark run through (x, y). False when
// (x, y) is light, a run other than the outer dark ones meets the border,
// or a run grows longer than maxRun steps. Bounded by 5 * maxRun reads each side.
bool RunsAlongLine(const TBinaryImage& image, int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t maxRun,
                   TLineRuns& result) noexcept;

} // namespace Varno::Common::QRDecoder::Locate
