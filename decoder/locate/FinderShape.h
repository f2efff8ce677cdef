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
    float Orientation = 0; // radians, 0 .. pi / 2; -1 when the spans fit no square
};

// False when fewer than 10 of the 16 lines cross the pattern cleanly (dark
// centre, light ring, dark ring, within 7 of moduleGuess from the centre),
// or when the spans fit no square and not every line crosses cleanly. A
// pattern that all 16 lines cross cleanly but whose spans fit no square (a
// finder in steep perspective) keeps the mean fit's module size and
// Orientation -1.
bool MeasureFinderShape(const TBinaryImage& image, TPointF centre, float moduleGuess, TFinderShape& shape) noexcept;

} // namespace Varno::Common::QRDecoder::Locate
