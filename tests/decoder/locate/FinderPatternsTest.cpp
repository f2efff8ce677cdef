// One symbol per picture, drawn under every view a camera gives: the first
// triple found is the symbol's, each centre within a fraction of a module of
// the true one, the module sizes right, TopRight and BottomLeft named by the
// symbol's sense (swapped when it is seen in a mirror).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "DecoderPictures.h"
#include "LocateChecks.h"

namespace {

using namespace Testing;
using Varno::Common::QRCode::TSymbolOptions;
using Varno::Common::QRDecoder::TPointF;

struct TView {
    std::string Name;
    int32_t Version;
    double Module;   // pixels per module
    double Angle;    // degrees, clockwise
    double Skew = 0; // perspective: how much nearer the right side is, as a share of the side
    std::function<void(TGreyPicture&)> Ill = nullptr;
    TDrawing Drawing = {};
    bool Inverted = false;
    bool Mirror = false;
    double Tolerance = 0.3; // modules
};

// The symbol's placement: turned about its centre, the right side drawn
// larger by skew and the left smaller (a view from the right).
TPlacement Place(int32_t side, const TView& view, double centre) {
    const TPlacement flat = Similarity(side, view.Module, view.Angle, centre, centre);
    TPlacement placement = flat;
    if (view.Skew != 0) {
        const double s = side, k = view.Skew / 2;
        std::array<TPointF, 4> corners{};
        // Left edge shortened, right edge lengthened about the horizontal middle.
        const double half = s / 2;
        const std::pair<double, double> at[4] = {{0, half - half * (1 - k)},
                                                 {s, half - half * (1 + k)},
                                                 {s, half + half * (1 + k)},
                                                 {0, half + half * (1 - k)}};
        for (size_t i = 0; i < 4; ++i) corners[i] = flat.Map(at[i].first, at[i].second);
        placement = Perspective(side, corners);
    }
    return view.Mirror ? Mirrored(placement, side) : placement;
}

void ExpectFound(const TView& view) {
    SCOPED_TRACE(view.Name);
    TSymbolOptions options;
    options.FixedVersion = view.Version;
    const TSymbolGrid grid = EncodeSymbol(u"finder", options);
    const double extent = (grid.Side + 8) * view.Module * 1.5 + 20;
    const int32_t size = static_cast<int32_t>(extent);
    TGreyPicture picture(size, size, view.Drawing.Light);
    const TPlacement placement = Place(grid.Side, view, size / 2.0);
    DrawSymbol(picture, grid, placement, view.Drawing);
    if (view.Ill) view.Ill(picture);
    if (view.Inverted) Invert(picture);
    const TLocated located = Locate(picture, view.Inverted);
    // Two finders are at least 7 modules apart: patterns nearer are one met twice.
    for (size_t i = 0; i < located.Patterns.size(); ++i)
        for (size_t j = i + 1; j < located.Patterns.size(); ++j)
            EXPECT_GT(Gap(located.Patterns[i].Centre, located.Patterns[j].Centre), 3 * located.Patterns[i].ModuleSize);
    ASSERT_FALSE(located.Triples.empty()) << located.Patterns.size() << " patterns";
    EXPECT_TRUE(TripleIs(located.Triples[0], TrueFinders(grid.Side, placement), view.Mirror, view.Tolerance, 0.12));
}

TEST(FinderPatterns, UprightAndTurnedAtEveryScale) {
    const TView views[] = {
        {"v1 at 2 px", 1, 2, 0},
        {"v1 at 3 px", 1, 3, 0},
        {"v2 at 4 px", 2, 4, 0},
        {"v5 at 10 px", 5, 10, 0},
        {"v3 at 25 px", 3, 25, 0},
        {"v7 at 4.6 px", 7, 4.6, 0},
        {"v2 at 4 px, 17 deg", 2, 4, 17},
        {"v2 at 4 px, 30 deg", 2, 4, 30},
        {"v2 at 4 px, 45 deg", 2, 4, 45},
        {"v4 at 3 px, 45 deg", 4, 3, 45},
        {"v2 at 5 px, 90 deg", 2, 5, 90},
        {"v3 at 5 px, 135 deg", 3, 5, 135},
        {"v3 at 3.5 px, 200 deg", 3, 3.5, 200},
        {"v6 at 6 px, 333 deg", 6, 6, 333},
        {"v1 at 2.5 px, 60 deg", 1, 2.5, 60},
        {"v10 at 3 px, 22.5 deg", 10, 3, 22.5},
        {"v40 at 2 px", 40, 2, 0},
        {"v25 at 2.5 px, 12 deg", 25, 2.5, 12},
    };
    for (const TView& view : views) ExpectFound(view);
}

TEST(FinderPatterns, PerspectiveMirrorAndInversion) {
    const TView views[] = {
        {"skew 0.2", 3, 5, 0, 0.2},
        {"skew 0.3, 25 deg", 4, 5, 25, 0.3},
        {"skew -0.25, 100 deg", 2, 6, 100, -0.25},
        {"skew 0.4, 10 deg", 4, 4, 10, 0.4}, // modules 1.5 times as large on the right
        {"mirrored", 2, 4, 0, 0, nullptr, {}, false, true},
        {"mirrored, 70 deg", 3, 4, 70, 0, nullptr, {}, false, true},
        {"inverted", 2, 4, 10, 0, nullptr, {}, true},
        {"inverted and mirrored, 2 px", 3, 2, 0, 0, nullptr, {}, true, true},
    };
    for (const TView& view : views) ExpectFound(view);
}

TEST(FinderPatterns, BlurNoiseUnevenLightAndLowContrast) {
    const auto blur = [](double sigma) { return [sigma](TGreyPicture& p) { GaussianBlur(p, sigma); }; };
    const TView views[] = {
        {"blur 1 px at 4 px", 2, 4, 0, 0, blur(1.0)},
        {"blur 1.5 px at 5 px, 37 deg", 3, 5, 37, 0, blur(1.5)},
        {"blur 0.8 px at 2 px", 2, 2, 0, 0, blur(0.8), {}, false, false, 0.4},
        {"blur 1 px at 3 px, 45 deg", 3, 3, 45, 0, blur(1.0)},
        {"noise 25 at 4 px", 2, 4, 15, 0, [](TGreyPicture& p) { AddNoise(p, 25, 11); }},
        {"noise 15 at 3 px", 4, 3, 0, 0, [](TGreyPicture& p) { AddNoise(p, 15, 12); }},
        {"uneven light", 3, 4, 0, 0, [](TGreyPicture& p) { UnevenLight(p, 1.0, 0.2); }},
        {"uneven light and offset, 50 deg", 3, 4, 50, 0, [](TGreyPicture& p) { UnevenLight(p, 0.3, 1.0, 60, 0); }},
        {"low contrast", 2, 4, 0, 0, nullptr, {110, 150}},
        {"low contrast, blurred", 2, 4, 20, 0, blur(0.8), {100, 140}},
        {"dark picture", 3, 3, 0, 0, nullptr, {10, 50}},
    };
    for (const TView& view : views) ExpectFound(view);
}

// Symbols whose data shows a finder-like pattern of their own module size
// on the line between two of their finders, where the finders of a
// neighbouring symbol would be: the symbol's triple still comes first.
TEST(FinderPatterns, DataThatLooksLikeAFinderOnALegHidesNoSymbol) {
    const std::u16string texts[] = {u"https://example.com/tessera?item=12345", u"HELLO WORLD 0123456789",
                                    u"finder-like patterns in the data"};
    const struct {
        int32_t Text, Version, Level, Mask;
    } cases[] = {{0, 15, 0, 3}, {1, 11, 1, 1}, {1, 14, 2, 4}, {1, 17, 3, 2},
                 {1, 18, 1, 7}, {2, 15, 0, 3}, {2, 15, 2, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Text) + ": " + std::to_string(c.Version) + "-" + "LMQH"[c.Level] + " mask " +
                     std::to_string(c.Mask));
        TSymbolOptions options;
        options.FixedVersion = c.Version, options.Level = c.Level, options.Mask = c.Mask;
        const TSymbolGrid grid = EncodeSymbol(texts[c.Text], options);
        const int32_t size = (grid.Side + 8) * 3;
        TGreyPicture picture(size, size);
        const TPlacement placement = Similarity(grid.Side, 3, 0, size / 2.0, size / 2.0);
        DrawSymbol(picture, grid, placement, TDrawing{0, 255, 4, 1});
        const TLocated located = Locate(picture);
        EXPECT_GT(located.Patterns.size(), 3U);
        ASSERT_FALSE(located.Triples.empty());
        EXPECT_TRUE(TripleIs(located.Triples[0], TrueFinders(grid.Side, placement), false, 0.3, 0.12));
    }
}

// Pictures with no symbol but with many edges: heavy noise (whose 1:1:3:1:1
// runs by chance pass a line or two), a checkerboard, a bullseye.
TEST(FinderPatterns, BusyPicturesWithoutSymbolsGiveNoTriple) {
    const std::function<uint8_t(int32_t, int32_t)> shades[] = {
        [](int32_t, int32_t) { return uint8_t{128}; },
        [](int32_t x, int32_t y) { return uint8_t((x / 3 + y / 3) % 2 ? 20 : 230); },
        [](int32_t x, int32_t y) { return uint8_t(int32_t(std::hypot(x - 300, y - 200)) / 4 % 2 ? 20 : 230); },
    };
    for (size_t i = 0; i < std::size(shades); ++i) {
        TGreyPicture picture(600, 400);
        for (int32_t y = 0; y < picture.Height; ++y)
            for (int32_t x = 0; x < picture.Width; ++x) picture.At(x, y) = shades[i](x, y);
        if (i == 0) AddNoise(picture, 60, 9);
        EXPECT_TRUE(Locate(picture).Triples.empty()) << i;
    }
}

} // namespace
