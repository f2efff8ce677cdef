// Finder triple to module grid on drawn symbols: the sampled grid is the
// encoder's, module for module, at any angle, under perspective and on a
// curved print; the version information corrects a finder distance that
// is off by one; modules off the picture are marked unsure.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "DecoderPictures.h"
#include "SampleFixtures.h"
#include "decoder/sample/Sample.h"

namespace {

using namespace Varno::Common::QRDecoder;
using Testing::TGreyPicture;
using Testing::TPlacement;
using Testing::TSymbolGrid;

TSymbolGrid SymbolOfVersion(int32_t version, int32_t mask = -1) {
    Varno::Common::QRCode::TSymbolOptions options;
    options.FixedVersion = version;
    options.Mask = mask;
    options.Level = Varno::Common::QRCode::kLevelM;
    return Testing::EncodeSymbol(u"Tessera " + std::u16string(1, static_cast<char16_t>(u'0' + version % 10)), options);
}

// Modules where the sampled grid and the drawn one differ, as "(x,y)" for the message.
std::string Differences(const TModuleGrid& sampled, const TSymbolGrid& drawn) {
    if (sampled.Side != drawn.Side) {
        return "side " + std::to_string(sampled.Side) + " for " + std::to_string(drawn.Side);
    }
    std::string out;
    int32_t count = 0;
    for (int32_t y = 0; y < drawn.Side; ++y) {
        for (int32_t x = 0; x < drawn.Side; ++x) {
            if (sampled.At(x, y) != drawn.At(x, y) && ++count <= 8) {
                out += "(" + std::to_string(x) + "," + std::to_string(y) + ")";
            }
        }
    }
    return count == 0 ? "" : std::to_string(count) + " modules: " + out;
}

struct TPlacementCase {
    const char* Name;
    int32_t Version;
    double ModuleSize;
    double Angle;
    // Corner offsets (in module sizes) that tilt the symbol out of its plane; all zero for a similarity.
    double Tilt;
};

const TPlacementCase kPlacements[] = {
    {"v1 upright", 1, 4, 0, 0},
    {"v1 two pixels", 1, 2, 0, 0},
    {"v2 at 17 degrees", 2, 4, 17, 0},
    {"v4 at 90 degrees", 4, 3, 90, 0},
    {"v6 at 200 degrees", 6, 3.5, 200, 0},
    {"v7 at 45 degrees", 7, 3, 45, 0},
    {"v5 in perspective", 5, 4, 70, 3},
    {"v6 in steep perspective", 6, 4, 250, 7},
    {"v7 in perspective", 7, 4, 8, 6},
    {"v10 at 313 degrees", 10, 3, 313, 0},
    {"v14 in perspective", 14, 3.5, 160, 5},
    {"v25 at 3 pixels", 25, 3, 0, 0},
    {"v25 at 121 degrees", 25, 3.2, 121, 0},
    {"v40 upright", 40, 3, 0, 0},
    {"v40 in perspective", 40, 3.5, 30, 14},
};

TPlacement PlacementFor(const TPlacementCase& c, int32_t side, int32_t& width, int32_t& height) {
    const double extent = (side + 8) * c.ModuleSize * 1.5 + 4 * c.Tilt * c.ModuleSize;
    width = height = static_cast<int32_t>(extent);
    const TPlacement upright = Testing::Similarity(side, c.ModuleSize, c.Angle, extent / 2, extent / 2);
    if (c.Tilt == 0) {
        return upright;
    }
    // Move the corners of the turned symbol apart and together: a view from one side.
    const double t = c.Tilt * c.ModuleSize;
    const TPointF a = upright.Map(0, 0), b = upright.Map(side, 0), d = upright.Map(side, side),
                  e = upright.Map(0, side);
    const auto moved = [](TPointF p, double dx, double dy) {
        return TPointF{static_cast<float>(p.X + dx), static_cast<float>(p.Y + dy)};
    };
    return Testing::Perspective(side,
                                {{moved(a, -t, -t), moved(b, t / 2, 0), moved(d, -t / 3, t / 4), moved(e, -t, t)}});
}

TEST(SampleSymbol, GivesTheDrawnGridBackAtAnyAngleAndPerspective) {
    for (const TPlacementCase& c : kPlacements) {
        SCOPED_TRACE(c.Name);
        const TSymbolGrid symbol = SymbolOfVersion(c.Version);
        int32_t width = 0, height = 0;
        const TPlacement placement = PlacementFor(c, symbol.Side, width, height);
        TGreyPicture picture(width, height);
        Testing::DrawSymbol(picture, symbol, placement);
        const auto candidates = SampleSymbol(Testing::Threshold(picture), Testing::TrueFinders(symbol.Side, placement));
        ASSERT_FALSE(candidates.empty());
        EXPECT_EQ(Differences(candidates[0].Grid, symbol), "");
        EXPECT_TRUE(candidates[0].Grid.Unsure.empty());
        // The transform handed on puts the symbol's corners where they were drawn.
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{symbol.Side, 0}, std::pair{symbol.Side, symbol.Side}}) {
            const TPointF drawn = placement.Map(x, y);
            const TPointF mapped = candidates[0].GridToPicture.Map(static_cast<float>(x), static_cast<float>(y));
            EXPECT_NEAR(mapped.X, drawn.X, c.ModuleSize * 0.5) << x << "," << y;
            EXPECT_NEAR(mapped.Y, drawn.Y, c.ModuleSize * 0.5) << x << "," << y;
        }
    }
}

// A print bent round a cylinder: rows bow by a module and a half between the
// edges and the middle, more than one transform for the whole symbol follows.
TEST(SampleSymbol, FollowsACurvedPrintThroughItsAlignmentPatterns) {
    for (const int32_t version : {12, 30}) {
        SCOPED_TRACE(version);
        const TSymbolGrid symbol = SymbolOfVersion(version);
        const int32_t side = symbol.Side;
        const double module = 4, origin = 40, bow = 1.5 * module;
        const int32_t size = static_cast<int32_t>(2 * origin + side * module);
        TGreyPicture picture(size, size);
        const int32_t sub = 3;
        for (int32_t py = 0; py < size; ++py) {
            for (int32_t px = 0; px < size; ++px) {
                int32_t dark = 0;
                for (int32_t sy = 0; sy < sub; ++sy) {
                    for (int32_t sx = 0; sx < sub; ++sx) {
                        const double X = px + (sx + 0.5) / sub, Y = py + (sy + 0.5) / sub;
                        const double gx = (X - origin) / module;
                        const double gy = (Y - origin - bow * std::sin(std::numbers::pi * gx / side)) / module;
                        if (gx >= 0 && gy >= 0 && gx < side && gy < side) {
                            dark += symbol.At(static_cast<int32_t>(gx), static_cast<int32_t>(gy));
                        }
                    }
                }
                picture.At(px, py) = static_cast<uint8_t>(255 - 255 * dark / (sub * sub));
            }
        }
        const auto at = [&](double gx, double gy) {
            return TPointF{static_cast<float>(origin + gx * module),
                           static_cast<float>(origin + gy * module + bow * std::sin(std::numbers::pi * gx / side))};
        };
        TFinderTriple triple;
        triple.TopLeft = {at(3.5, 3.5), static_cast<float>(module)};
        triple.TopRight = {at(side - 3.5, 3.5), static_cast<float>(module)};
        triple.BottomLeft = {at(3.5, side - 3.5), static_cast<float>(module)};
        const auto candidates = SampleSymbol(Testing::Threshold(picture), triple);
        ASSERT_FALSE(candidates.empty());
        EXPECT_EQ(Differences(candidates[0].Grid, symbol), "");
    }
}

// Finder centres a third of a module off, as a finder search at 2 pixels a
// module gives them: version 1 has nothing but its finders to go by, and the
// error would grow to most of a module at its far edge.
TEST(SampleSymbol, RefinesFinderCentresThatAreAFractionOfAModuleOff) {
    const std::pair<float, float> shifts[3] = {{0.35f, -0.3f}, {-0.3f, -0.35f}, {0.3f, 0.35f}};
    for (const double angle : {0.0, 11.0, 55.0, 220.0}) {
        SCOPED_TRACE(angle);
        const TSymbolGrid symbol = SymbolOfVersion(1);
        const double module = 2;
        const TPlacement placement = Testing::Similarity(symbol.Side, module, angle, 45, 45);
        TGreyPicture picture(90, 90);
        Testing::DrawSymbol(picture, symbol, placement);
        TFinderTriple triple = Testing::TrueFinders(symbol.Side, placement);
        TFinderPattern* patterns[3] = {&triple.TopLeft, &triple.TopRight, &triple.BottomLeft};
        for (size_t i = 0; i < 3; ++i) {
            patterns[i]->Centre.X += static_cast<float>(shifts[i].first * module);
            patterns[i]->Centre.Y += static_cast<float>(shifts[i].second * module);
        }
        const auto candidates = SampleSymbol(Testing::Threshold(picture), triple);
        ASSERT_FALSE(candidates.empty());
        EXPECT_EQ(Differences(candidates[0].Grid, symbol), "");
    }
}

// Finder module sizes that say one version more or less than the symbol has:
// its version information puts the true version first.
TEST(SampleSymbol, VersionInformationOverridesAnEstimateOffByOne) {
    for (const int32_t version : {7, 8, 21, 40}) {
        for (const int32_t off : {-1, 1}) {
            SCOPED_TRACE(std::to_string(version) + " estimated " + std::to_string(version + off));
            const TSymbolGrid symbol = SymbolOfVersion(version);
            // Finder centres sit side - 7 modules apart.
            const double scale = (symbol.Side - 7.0) / (symbol.Side - 7.0 + 4 * off);
            const double module = 3;
            const int32_t size = static_cast<int32_t>((symbol.Side + 10) * module * 1.3);
            const TPlacement placement = Testing::Similarity(symbol.Side, module, 11, size / 2.0, size / 2.0);
            TGreyPicture picture(size, size);
            Testing::DrawSymbol(picture, symbol, placement);
            TFinderTriple triple = Testing::TrueFinders(symbol.Side, placement);
            for (TFinderPattern* p : {&triple.TopLeft, &triple.TopRight, &triple.BottomLeft}) {
                p->ModuleSize = static_cast<float>(p->ModuleSize * scale);
            }
            const auto candidates = SampleSymbol(Testing::Threshold(picture), triple);
            ASSERT_FALSE(candidates.empty());
            EXPECT_EQ(Differences(candidates[0].Grid, symbol), "");
            // The estimate itself is among the others, but not first.
            bool estimateTried = false;
            for (size_t i = 1; i < candidates.size(); ++i) {
                estimateTried |= candidates[i].Grid.Side == symbol.Side + 4 * off;
            }
            EXPECT_TRUE(estimateTried || version == 40);
        }
    }
}

// A smudge over one copy of the version information: the other copy names
// the version. Each copy in turn loses 7 of its 18 modules (beyond the 3 bits
// its code corrects), with finder sizes that say one version less.
TEST(SampleSymbol, EitherCopyOfTheVersionInformationServes) {
    for (const bool smudgeTopRight : {true, false}) {
        SCOPED_TRACE(smudgeTopRight ? "top-right copy smudged" : "bottom-left copy smudged");
        TSymbolGrid symbol = SymbolOfVersion(9);
        const int32_t side = symbol.Side;
        for (int32_t i = 0; i < 18; i += 3) {
            const int32_t along = side - 11 + i % 3, across = i / 3;
            const int32_t x = smudgeTopRight ? along : across, y = smudgeTopRight ? across : along;
            symbol.Dark[static_cast<size_t>(y * side + x)] ^= 1;
        }
        symbol.Dark[static_cast<size_t>(smudgeTopRight ? side - 10 : (side - 10) * side)] ^= 1;
        const double module = 3;
        const int32_t size = static_cast<int32_t>((side + 10) * module * 1.3);
        const TPlacement placement = Testing::Similarity(side, module, 200, size / 2.0, size / 2.0);
        TGreyPicture picture(size, size);
        Testing::DrawSymbol(picture, symbol, placement);
        TFinderTriple triple = Testing::TrueFinders(side, placement);
        const double scale = (side - 7.0) / (side - 7.0 - 4);
        for (TFinderPattern* p : {&triple.TopLeft, &triple.TopRight, &triple.BottomLeft}) {
            p->ModuleSize = static_cast<float>(p->ModuleSize * scale);
        }
        const auto candidates = SampleSymbol(Testing::Threshold(picture), triple);
        ASSERT_FALSE(candidates.empty());
        EXPECT_EQ(Differences(candidates[0].Grid, symbol), "");
    }
}

TEST(SampleSymbol, MarksTheModulesOffThePictureUnsure) {
    const TSymbolGrid symbol = SymbolOfVersion(3);
    const double module = 4;
    // The symbol's right-hand 5 columns hang over the picture's edge.
    const int32_t width = static_cast<int32_t>((4 + symbol.Side - 5) * module);
    const int32_t height = static_cast<int32_t>((symbol.Side + 8) * module);
    const TPlacement placement =
        Testing::Similarity(symbol.Side, module, 0, (4 + symbol.Side / 2.0) * module, height / 2.0);
    TGreyPicture picture(width, height);
    Testing::DrawSymbol(picture, symbol, placement);
    TFinderTriple triple = Testing::TrueFinders(symbol.Side, placement);
    const auto candidates = SampleSymbol(Testing::Threshold(picture), triple);
    ASSERT_FALSE(candidates.empty());
    const TModuleGrid& grid = candidates[0].Grid;
    ASSERT_EQ(grid.Side, symbol.Side);
    ASSERT_EQ(grid.Unsure.size(), grid.Dark.size());
    for (int32_t y = 0; y < grid.Side; ++y) {
        for (int32_t x = 0; x < grid.Side; ++x) {
            const bool off = x >= grid.Side - 5;
            const size_t k = static_cast<size_t>(y * grid.Side + x);
            EXPECT_EQ(grid.Unsure[k] != 0, off) << x << "," << y;
            if (!off) {
                EXPECT_EQ(grid.Dark[k], symbol.At(x, y)) << x << "," << y;
            }
        }
    }
}

TEST(SampleSymbol, RefusesTriplesThatCannotBeASymbol) {
    const TBinaryImage image{40, 40, std::vector<uint8_t>(1600, 0)};
    const TFinderPattern a{{10, 10}, 1}, b{{30, 10}, 1}, c{{10, 30}, 1};
    // No module size; finders further apart than version 40 allows; all in one place.
    EXPECT_TRUE(SampleSymbol(image, {{a.Centre, 0}, b, c}).empty());
    EXPECT_TRUE(SampleSymbol(image, {{a.Centre, 0.05f}, {b.Centre, 0.05f}, {c.Centre, 0.05f}}).empty());
    EXPECT_TRUE(SampleSymbol(image, {a, a, a}).empty());
    EXPECT_TRUE(SampleSymbol(image, {{{NAN, 10}, 1}, b, c}).empty());
    // Far off the picture, at a plausible size: every module unsure, nothing read past the picture.
    const float far = 1e7f;
    const auto off = SampleSymbol(image, {{{far, far}, 1e5f}, {{far + 2e6f, far}, 1e5f}, {{far, far + 2e6f}, 1e5f}});
    ASSERT_FALSE(off.empty());
    for (const TSampledSymbol& s : off) {
        ASSERT_EQ(s.Grid.Unsure.size(), s.Grid.Dark.size());
        EXPECT_EQ(std::count(s.Grid.Unsure.begin(), s.Grid.Unsure.end(), 1), s.Grid.Side * s.Grid.Side);
    }
}

} // namespace
