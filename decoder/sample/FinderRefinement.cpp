#include "decoder/sample/FinderRefinement.h"

#include <algorithm>
#include <cmath>

namespace Varno::Common::QRDecoder::Sampling {

namespace {

// Half the side of the square looked at, in modules: past the 3 x 3 middle
// (1.5) and inside the light ring (2.5).
constexpr float kHalfSquare = 2;

TPointF Unit(TPointF from, TPointF to) {
    const float dx = to.X - from.X, dy = to.Y - from.Y;
    const float length = std::hypot(dx, dy);
    return length > 0 ? TPointF{dx / length, dy / length} : TPointF{0, 0};
}

TFinderPattern Refine(const TBinaryImage& image, const TFinderPattern& p, TPointF across, TPointF down) {
    const float m = p.ModuleSize;
    // The square's sides: across and down, one module long each.
    const float ax = across.X * m, ay = across.Y * m, dx = down.X * m, dy = down.Y * m;
    const float det = ax * dy - dx * ay;
    if (!(std::abs(det) > 0.25f) || !std::isfinite(p.Centre.X) || !std::isfinite(p.Centre.Y)) {
        return p;
    }
    const float reach = kHalfSquare * (std::abs(ax) + std::abs(dx) + std::abs(ay) + std::abs(dy)) / 2 + 1;
    const auto within = [](float v, int32_t limit) {
        return static_cast<int32_t>(std::clamp(v, 0.0f, static_cast<float>(limit)));
    };
    const int32_t left = within(p.Centre.X - reach, image.Width), right = within(p.Centre.X + reach + 1, image.Width);
    const int32_t top = within(p.Centre.Y - reach, image.Height), bottom = within(p.Centre.Y + reach + 1, image.Height);
    double sumX = 0, sumY = 0;
    int32_t dark = 0, inside = 0;
    for (int32_t y = top; y < bottom; ++y) {
        const float ry = static_cast<float>(y) + 0.5f - p.Centre.Y;
        for (int32_t x = left; x < right; ++x) {
            const float rx = static_cast<float>(x) + 0.5f - p.Centre.X;
            // The pixel centre in module units along the square's sides.
            const float u = (rx * dy - ry * dx) / det;
            const float v = (ax * ry - ay * rx) / det;
            if (std::abs(u) >= kHalfSquare || std::abs(v) >= kHalfSquare) {
                continue;
            }
            ++inside;
            if (image.At(x, y)) {
                ++dark;
                sumX += x + 0.5;
                sumY += y + 0.5;
            }
        }
    }
    // The middle is 9 of the square's 16 modules; far from that, this is not the middle.
    if (inside == 0 || dark * 16 < inside * 6 || dark * 16 > inside * 12) {
        return p;
    }
    TFinderPattern refined = p;
    refined.Centre = {static_cast<float>(sumX / dark), static_cast<float>(sumY / dark)};
    return refined;
}

} // namespace

TFinderTriple RefineFinders(const TBinaryImage& image, const TFinderTriple& t) {
    const TPointF across = Unit(t.TopLeft.Centre, t.TopRight.Centre);
    const TPointF down = Unit(t.TopLeft.Centre, t.BottomLeft.Centre);
    return {Refine(image, t.TopLeft, across, down), Refine(image, t.TopRight, across, down),
            Refine(image, t.BottomLeft, across, down)};
}

} // namespace Varno::Common::QRDecoder::Sampling
