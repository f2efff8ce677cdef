// Grouping on its own, from patterns laid out by hand: the corners of a
// symbol at any turn make one triple named by the sense of the symbol; what
// no symbol's corners can be (unlike module sizes, an acute or obtuse
// corner, unequal legs, too near or too far, legs askew to the patterns)
// makes none; and clutter of many patterns leaves a symbol's triple first.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "LocateChecks.h"

namespace {

using namespace Testing;
using Varno::Common::QRDecoder::GroupFinderPatterns;
using Varno::Common::QRDecoder::TFinderPattern;
using Varno::Common::QRDecoder::TFinderTriple;
using Varno::Common::QRDecoder::TPointF;

constexpr float kPi = std::numbers::pi_v<float>;

// The finder patterns of a symbol of legModules between finder centres,
// turned by angle (radians, clockwise on screen) about its top-left finder.
TFinderTriple Corners(float x, float y, float module, float legModules, float angle, bool mirrored = false) {
    const float c = std::cos(angle), s = std::sin(angle), leg = module * legModules;
    const float orientation = std::fmod(angle + 4 * kPi, kPi / 2);
    const auto at = [&](float u, float v) {
        return TFinderPattern{TPointF{x + c * u - s * v, y + s * u + c * v}, module, orientation};
    };
    // Seen in a mirror the symbol's top-right finder lies where an upright one's bottom-left does.
    return mirrored ? TFinderTriple{at(0, 0), at(0, leg), at(leg, 0)} : TFinderTriple{at(0, 0), at(leg, 0), at(0, leg)};
}

TEST(FinderGrouping, TheCornersOfASymbolAtAnyTurnAreOneTripleNamedByItsSense) {
    for (int32_t degrees = 0; degrees < 360; degrees += 23) {
        for (const bool mirrored : {false, true}) {
            const float angle = static_cast<float>(degrees) * kPi / 180;
            const TFinderTriple truth = Corners(500, 400, 3, 18, angle, mirrored);
            // Listed out of order: the naming must come from the geometry.
            const std::vector<TFinderPattern> patterns{truth.BottomLeft, truth.TopLeft, truth.TopRight};
            const std::vector<TFinderTriple> triples = GroupFinderPatterns(patterns);
            EXPECT_EQ(GroupFinderPatterns({truth.TopRight, truth.BottomLeft, truth.TopLeft}).size(), 1U);
            ASSERT_EQ(triples.size(), 1U) << degrees;
            EXPECT_TRUE(TripleIs(triples[0], truth, mirrored, 0.01, 0.01)) << degrees << (mirrored ? " mirrored" : "");
            // The sense the decoder's types promise.
            const TFinderTriple& t = triples[0];
            const float cross =
                (t.TopRight.Centre.X - t.TopLeft.Centre.X) * (t.BottomLeft.Centre.Y - t.TopLeft.Centre.Y) -
                (t.TopRight.Centre.Y - t.TopLeft.Centre.Y) * (t.BottomLeft.Centre.X - t.TopLeft.Centre.X);
            EXPECT_GT(cross, 0);
        }
    }
}

TEST(FinderGrouping, WhatNoSymbolsCornersCanBeMakesNoTriple) {
    struct TCase {
        std::string Name;
        std::function<void(TFinderTriple&)> Spoil;
    };
    const auto moveBottomLeft = [](float dx, float dy) {
        return [dx, dy](TFinderTriple& t) { t.BottomLeft.Centre.X += dx, t.BottomLeft.Centre.Y += dy; };
    };
    const TCase cases[] = {
        {"a module size twice the others", [](TFinderTriple& t) { t.TopRight.ModuleSize *= 2; }},
        {"a corner of 60 degrees",
         [](TFinderTriple& t) {
             t.BottomLeft.Centre = TPointF{t.TopLeft.Centre.X + 27, t.TopLeft.Centre.Y + 46.8f};
         }},
        {"a corner of 125 degrees", moveBottomLeft(-31, 0)},
        {"one leg half as long again", moveBottomLeft(0, 27)},
        {"legs of 6 modules",
         [](TFinderTriple& t) {
             for (TFinderPattern* p : {&t.TopLeft, &t.TopRight, &t.BottomLeft}) p->ModuleSize = 9;
         }},
        {"legs of 300 modules",
         [](TFinderTriple& t) {
             for (TFinderPattern* p : {&t.TopLeft, &t.TopRight, &t.BottomLeft}) p->ModuleSize = 0.18f;
         }},
        {"patterns turned 45 degrees to the legs",
         [](TFinderTriple& t) {
             for (TFinderPattern* p : {&t.TopLeft, &t.TopRight, &t.BottomLeft}) p->Orientation = kPi / 4;
         }},
    };
    for (const TCase& c : cases) {
        TFinderTriple t = Corners(100, 100, 3, 18, 0); // legs of 54 pixels
        c.Spoil(t);
        EXPECT_TRUE(GroupFinderPatterns({t.TopLeft, t.TopRight, t.BottomLeft}).empty()) << c.Name;
    }
    // Unmeasured directions do not count against a triple.
    TFinderTriple unmeasured = Corners(100, 100, 3, 18, 0.3f);
    for (TFinderPattern* p : {&unmeasured.TopLeft, &unmeasured.TopRight, &unmeasured.BottomLeft}) p->Orientation = -1;
    EXPECT_EQ(GroupFinderPatterns({unmeasured.TopLeft, unmeasured.TopRight, unmeasured.BottomLeft}).size(), 1U);
}

TEST(FinderGrouping, FindersOfNeighboursInASquareRankAfterTheSymbols) {
    // Four symbols of legs 18 modules, 34 modules apart: the top-left finders
    // of three of them make a right isosceles triangle as good as a version
    // 6 symbol's, whose legs run through the top-right and bottom-left
    // finders between. The symbols' own triples come first, the neighbours'
    // finders 16 modules apart (no whole version) may follow, and the
    // triangles through other finders come last.
    std::vector<TFinderPattern> patterns;
    for (int32_t i = 0; i < 4; ++i) {
        const TFinderTriple s =
            Corners(100 + 34 * 3.0f * static_cast<float>(i % 2), 100 + 34 * 3.0f * static_cast<float>(i / 2), 3, 18, 0);
        patterns.insert(patterns.end(), {s.TopLeft, s.TopRight, s.BottomLeft});
    }
    const std::vector<TFinderTriple> triples = GroupFinderPatterns(patterns);
    ASSERT_GE(triples.size(), 4U);
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(Gap(triples[i].TopLeft.Centre, triples[i].TopRight.Centre), 54, 0.01);
    bool through = false; // past the first triangle through other finders
    for (size_t i = 0; i < triples.size(); ++i) {
        const bool long_ = Gap(triples[i].TopLeft.Centre, triples[i].TopRight.Centre) > 60;
        EXPECT_TRUE(long_ || !through) << i;
        through = through || long_;
    }
    EXPECT_TRUE(through);
}

TEST(FinderGrouping, AmongManyPatternsASymbolsTripleComesFirst) {
    // A version 40 symbol's corners, and 600 patterns of other sizes and of
    // its own size strewn over the picture, every one within reach of it.
    std::mt19937 random(40);
    std::uniform_real_distribution<float> place(0, 2000), size(1, 6), turn(0, kPi / 2);
    const TFinderTriple truth = Corners(700, 600, 2.5f, 170, 0.2f);
    std::vector<TFinderPattern> patterns{truth.TopLeft, truth.TopRight, truth.BottomLeft};
    for (int32_t i = 0; i < 600; ++i)
        patterns.push_back(TFinderPattern{{place(random), place(random)}, size(random), turn(random)});
    const std::vector<TFinderTriple> triples = GroupFinderPatterns(patterns);
    ASSERT_FALSE(triples.empty());
    EXPECT_TRUE(TripleIs(triples[0], truth, false, 0.01, 0.01));
    for (const TFinderTriple& t : triples) {
        const float a = Gap(t.TopLeft.Centre, t.TopRight.Centre), b = Gap(t.TopLeft.Centre, t.BottomLeft.Centre);
        EXPECT_LT(std::max(a, b) / std::min(a, b), 1.5f);
    }
}

} // namespace
