// The runs along a line through a pattern, and the test of their proportions,
// on binary rows laid out by hand.
#include <gtest/gtest.h>

#include <string>

#include "decoder/locate/LineRuns.h"

namespace {

using namespace Varno::Common::QRDecoder;
using Locate::InFinderProportion;
using Locate::RunsAlongLine;
using Locate::TLineRuns;

// One row, 'X' dark.
TBinaryImage Row(const std::string& text) {
    TBinaryImage image{static_cast<int32_t>(text.size()), 1, {}};
    for (const char c : text) image.Dark.push_back(c == 'X' ? 1 : 0);
    return image;
}

TEST(LineRuns, RunsCentreAndSpanOfAPatternStartedOffItsMiddle) {
    // Modules of 3 pixels: the outer dark runs' middles are 18 pixels apart,
    // the centre lies at pixel 16.5 (10 .. 18 is the centre run, 1 .. 24 the pattern).
    const TBinaryImage image = Row("..XXX...XXXXXXXXX...XXX..");
    TLineRuns runs;
    ASSERT_TRUE(RunsAlongLine(image, 9, 0, 1, 0, 20, runs));
    EXPECT_EQ(runs.Runs, (Locate::TFiveRuns{3, 3, 9, 3, 3}));
    EXPECT_FLOAT_EQ(9 + 0.5f + runs.Centre, 12.5f);
    EXPECT_FLOAT_EQ(runs.Span, 18);
    // Started from the other side of the centre, the same centre.
    ASSERT_TRUE(RunsAlongLine(image, 15, 0, -1, 0, 20, runs));
    EXPECT_FLOAT_EQ(15 + 0.5f - runs.Centre, 12.5f);
    // A light start, a run longer than allowed, a ring running into the border.
    EXPECT_FALSE(RunsAlongLine(image, 6, 0, 1, 0, 20, runs));
    EXPECT_FALSE(RunsAlongLine(image, 9, 0, 1, 0, 8, runs));
    EXPECT_FALSE(RunsAlongLine(Row("...XXXXXXXXX...XXX.."), 9, 0, 1, 0, 20, runs));
    // The outer ring may end at the border.
    EXPECT_TRUE(RunsAlongLine(Row("XXX...XXXXXXXXX...XXX"), 9, 0, 1, 0, 20, runs));
}

TEST(LineRuns, ProportionsWithinTheirTolerance) {
    const struct {
        Locate::TFiveRuns Runs;
        bool Finder;
    } cases[] = {
        {{1, 1, 3, 1, 1}, true},      {{2, 2, 6, 2, 2}, true},       {{3, 1, 7, 2, 2}, true},
        {{10, 10, 30, 10, 10}, true}, {{14, 6, 30, 10, 10}, true},   {{3, 3, 3, 3, 3}, false},
        {{1, 1, 1, 1, 1}, false},     {{10, 10, 70, 10, 10}, false}, {{10, 25, 30, 10, 10}, false},
        {{10, 2, 30, 10, 10}, false}, {{0, 1, 3, 1, 1}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InFinderProportion(c.Runs), c.Finder)
            << c.Runs[0] << " " << c.Runs[1] << " " << c.Runs[2] << " " << c.Runs[3] << " " << c.Runs[4];
}

} // namespace
