#pragma once
// Finding an alignment pattern (5 x 5 modules: a dark ring, a light ring, a
// dark centre) near where a first transform says its centre is.

#include <optional>

#include "decoder/DecoderTypes.h"
#include "decoder/sample/Sample.h"

namespace Varno::Common::QRDecoder::Sampling {

// A point of the picture with the steps of one module along the grid's x
// and y axes there, in pixels.
struct TLocalFrame {
    TPointF Centre;
    TPointF Right;
    TPointF Down;
    float Module = 0; // the mean length of Right and Down
};

// The frame the transform gives at the grid point (x, y).
TLocalFrame FrameAt(const TPerspectiveTransform& transform, float x, float y);

// The centre of the alignment pattern nearest the frame's centre, within
// `radius` modules of it, or nothing. A
// candidate is a light-dark-light run of about one module each along a row,
// the same down its column, and the 5 x 5 modules around it, stepped out by
// the frame's module vectors (rescaled to the runs measured), as an alignment
// pattern shows them, up to three modules off (for noise and blur).
std::optional<TPointF> FindAlignmentPattern(const TBinaryImage& image, const TLocalFrame& expected, float radius);

} // namespace Varno::Common::QRDecoder::Sampling
