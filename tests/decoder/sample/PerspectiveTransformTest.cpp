// The grid-to-picture transform: the quadrilaterals it is built from map onto
// each other, compositions and inverses agree with mapping step by step.

#include <gtest/gtest.h>

#include <array>

#include "decoder/sample/Sample.h"

namespace {

using Varno::Common::QRDecoder::TPerspectiveTransform;
using Varno::Common::QRDecoder::TPointF;
using TQuad = std::array<TPointF, 4>;

// Each coordinate is checked on its own, so a point may be off by tolerance in X and in Y at once.
void ExpectNear(TPointF actual, TPointF expected, float tolerance) {
    EXPECT_NEAR(actual.X, expected.X, tolerance);
    EXPECT_NEAR(actual.Y, expected.Y, tolerance);
}

// Corners pair by index: Source[i] must land on Destination[i], so the order within each
// quadrilateral is part of the case.
struct TQuadCase {
    const char* Name;
    TQuad Source;
    TQuad Destination;
};

// InverseAndCompositionUndoAndChain picks entries 3 and 5 by position, so inserting or reordering
// rows changes what it tests.
const TQuadCase kQuads[] = {
    {"identity", {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}, {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}},
    {"scale and shift", {{{0, 0}, {21, 0}, {21, 21}, {0, 21}}}, {{{10, 20}, {94, 20}, {94, 104}, {10, 104}}}},
    {"parallelogram",
     {{{3.5f, 3.5f}, {41.5f, 3.5f}, {41.5f, 41.5f}, {3.5f, 41.5f}}},
     {{{100, 50}, {400, 120}, {330, 420}, {30, 350}}}},
    {"strong perspective",
     {{{0, 0}, {177, 0}, {177, 177}, {0, 177}}},
     {{{120, 80}, {1800, 300}, {1500, 1400}, {200, 1100}}}},
    {"mirrored order", {{{0, 0}, {25, 0}, {25, 25}, {0, 25}}}, {{{500, 500}, {500, 900}, {100, 850}, {80, 520}}}},
    {"quadrilateral to quadrilateral",
     {{{2, 1}, {30, 4}, {28, 33}, {1, 29}}},
     {{{700, 30}, {1200, 700}, {600, 1300}, {40, 640}}}},
};

TEST(PerspectiveTransform, TakesEachSourceCornerOntoItsDestination) {
    for (const TQuadCase& c : kQuads) {
        SCOPED_TRACE(c.Name);
        const auto t = TPerspectiveTransform::FromQuadrilaterals(c.Source, c.Destination);
        for (size_t i = 0; i < 4; ++i) {
            ExpectNear(t.Map(c.Source[i].X, c.Source[i].Y), c.Destination[i], 2e-3f);
        }
        // A projective map keeps lines: the midpoint of a side lands on the side.
        const TPointF m = t.Map((c.Source[0].X + c.Source[1].X) / 2, (c.Source[0].Y + c.Source[1].Y) / 2);
        const TPointF a = c.Destination[0], b = c.Destination[1];
        // Perspective may shift the midpoint along the side, so only its distance from the line
        // through a and b is tested. The cross product is that distance times the side's length,
        // hence a tolerance that grows with the side: from (10, 20) to (94, 20) it is 0.84, or
        // 0.01 pixels off the line.
        const float cross = (b.X - a.X) * (m.Y - a.Y) - (b.Y - a.Y) * (m.X - a.X);
        EXPECT_NEAR(cross, 0, 1e-2f * (std::abs(b.X - a.X) + std::abs(b.Y - a.Y)));
    }
}

TEST(PerspectiveTransform, InverseAndCompositionUndoAndChain) {
    const auto first = TPerspectiveTransform::FromQuadrilaterals(kQuads[3].Source, kQuads[3].Destination);
    const auto second = TPerspectiveTransform::FromQuadrilaterals(kQuads[5].Source, kQuads[5].Destination);
    const auto back = first.Inverse();
    const auto chained = first.Then(second);
    // The last point lies outside the source square of 0 to 177, so extrapolation is covered too.
    for (const TPointF p : {TPointF{0, 0}, TPointF{88.5f, 12.25f}, TPointF{170, 170}, TPointF{-4, 181}}) {
        const TPointF there = first.Map(p.X, p.Y);
        ExpectNear(back.Map(there.X, there.Y), p, 2e-3f);
        const TPointF stepwise = second.Map(there.X, there.Y);
        // Then applies first before second. The points reaching second, such as (120, 80) from (0,
        // 0), lie far outside its source corners, so the tolerance scales with the size of the
        // result.
        ExpectNear(chained.Map(p.X, p.Y), stepwise, 2e-3f * (1 + std::abs(stepwise.X) + std::abs(stepwise.Y)));
    }
}

} // namespace
