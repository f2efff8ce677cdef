#include "decoder/sample/SymbolGeometry.h"

#include <cmath>

#include "encoder/VersionTable.h"

namespace Varno::Common::QRDecoder::Sampling {

namespace {

float Distance(TPointF a, TPointF b) noexcept { return std::hypot(a.X - b.X, a.Y - b.Y); }

} // namespace

int32_t EstimateVersion(const TFinderTriple& t) noexcept {
    if (!(t.TopLeft.ModuleSize > 0) || !(t.TopRight.ModuleSize > 0) || !(t.BottomLeft.ModuleSize > 0)) {
        return 0;
    }
    const float topModule = (t.TopLeft.ModuleSize + t.TopRight.ModuleSize) / 2;
    const float leftModule = (t.TopLeft.ModuleSize + t.BottomLeft.ModuleSize) / 2;
    const float across = Distance(t.TopLeft.Centre, t.TopRight.Centre) / topModule;
    const float down = Distance(t.TopLeft.Centre, t.BottomLeft.Centre) / leftModule;
    const float side = (across + down) / 2 + 7;
    const float version = std::round((side - 17) / 4);
    if (!(version >= 0.5f) || version > 41.5f) {
        return 0;
    }
    return version > 40 ? 40 : static_cast<int32_t>(version);
}

TPerspectiveTransform FinderParallelogram(const TFinderTriple& t, int32_t side) {
    const TPointF corner{t.TopRight.Centre.X + t.BottomLeft.Centre.X - t.TopLeft.Centre.X,
                         t.TopRight.Centre.Y + t.BottomLeft.Centre.Y - t.TopLeft.Centre.Y};
    const float far = static_cast<float>(side) - 3.5f;
    return TPerspectiveTransform::FromQuadrilaterals(
        {{{3.5f, 3.5f}, {far, 3.5f}, {far, far}, {3.5f, far}}},
        {{t.TopLeft.Centre, t.TopRight.Centre, corner, t.BottomLeft.Centre}});
}

TPerspectiveTransform FinderPerspective(const TFinderTriple& t, int32_t side) {
    const float far = static_cast<float>(side) - 3.5f;
    return TPerspectiveTransform::FromQuadrilaterals(
        {{{3.5f, 3.5f}, {far, 3.5f}, {far, far}, {3.5f, far}}},
        {{t.TopLeft.Centre, t.TopRight.Centre, PerspectivePrediction(t, side, far, far), t.BottomLeft.Centre}});
}

TPointF PerspectivePrediction(const TFinderTriple& t, int32_t side, float x, float y) {
    const float span = static_cast<float>(side) - 7;
    const float wRight = std::pow(t.TopLeft.ModuleSize / t.TopRight.ModuleSize, 2.0f / 3);
    const float wDown = std::pow(t.TopLeft.ModuleSize / t.BottomLeft.ModuleSize, 2.0f / 3);
    if (!std::isfinite(wRight) || !std::isfinite(wDown)) {
        return FinderParallelogram(t, side).Map(x, y);
    }
    const float u = (x - 3.5f) / span; // 0 at the top-left finder, 1 at the top-right one
    const float v = (y - 3.5f) / span;
    const float w = 1 + (wRight - 1) * u + (wDown - 1) * v;
    const TPointF a = t.TopLeft.Centre;
    const TPointF b{t.TopRight.Centre.X * wRight, t.TopRight.Centre.Y * wRight};
    const TPointF c{t.BottomLeft.Centre.X * wDown, t.BottomLeft.Centre.Y * wDown};
    const TPointF q{a.X + (b.X - a.X) * u + (c.X - a.X) * v, a.Y + (b.Y - a.Y) * u + (c.Y - a.Y) * v};
    if (!(w > 0.05f)) {
        return FinderParallelogram(t, side).Map(x, y);
    }
    return {q.X / w, q.Y / w};
}

TPerspectiveTransform FinderAndAlignment(const TFinderTriple& t, int32_t side, TPointF alignment) {
    const float far = static_cast<float>(side) - 3.5f;
    const float aligned = static_cast<float>(side) - 6.5f;
    return TPerspectiveTransform::FromQuadrilaterals(
        {{{3.5f, 3.5f}, {far, 3.5f}, {aligned, aligned}, {3.5f, far}}},
        {{t.TopLeft.Centre, t.TopRight.Centre, alignment, t.BottomLeft.Centre}});
}

std::vector<int32_t> AlignmentCentres(int32_t version) {
    std::vector<int32_t> centres;
    for (const int32_t c : QRCode::Detail::AlignmentCentreTable[version - 1]) {
        if (c >= 0) {
            centres.push_back(c);
        }
    }
    return centres;
}

} // namespace Varno::Common::QRDecoder::Sampling
