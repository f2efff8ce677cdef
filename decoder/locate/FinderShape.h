#pragma once
// The module size and the direction of the sides of a found finder pattern.
// Lines through the centre at 16 angles each span the distance between the
// middles of the outer dark ring: 6 modules divided by the larger of |cos a|
// and |sin a|, a being the line's angle to the pattern's sides. The turn
// and module size that fit those spans best are the pattern's.

#include <cstddef>
#include <cstdint>

#include "decoder/DecoderTypes.h"

namespace Varno::Common::QRDecoder::Locate {

struct TFinderShape {
    float ModuleSize = 0;
    float Orientation = 0; // radians, 0 .. pi / 2
};

// False when fewer than 10 of the 16 lines cross the pattern cleanly (dark
// centre, light ring, dark ring, within 7 of moduleGuess from the centre).
bool MeasureFinderShape(const TBinaryImage& image, TPointF centre, float moduleGuess, TFinderShape& shape) noexcept;

} // namespace Varno::Common::QRDecoder::Locate
