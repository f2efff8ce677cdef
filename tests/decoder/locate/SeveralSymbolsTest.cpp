// Several symbols in one picture, at different scales and angles, and alike
// ones side by side in rows and in a square, where the finders of
// neighbours also make right isosceles triangles: each symbol's own triple
// is the first triple that holds any of its patterns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DecoderPictures.h"
#include "LocateChecks.h"

namespace {

using namespace Testing;
using Varno::Common::QRCode::TSymbolOptions;
using Varno::Common::QRDecoder::TFinderPattern;
using Varno::Common::QRDecoder::TFinderTriple;

struct TPlaced {
    int32_t Version;
    double Module, Angle, X, Y;
};

bool SamePattern(const TFinderPattern& a, const TFinderPattern& b) { return Gap(a.Centre, b.Centre) < b.ModuleSize; }

bool Holds(const TFinderTriple& triple, const TFinderPattern& p) {
    return SamePattern(triple.TopLeft, p) || SamePattern(triple.TopRight, p) || SamePattern(triple.BottomLeft, p);
}

void ExpectEachFirst(int32_t width, int32_t height, const std::vector<TPlaced>& symbols) {
    TGreyPicture picture(width, height);
    std::vector<TFinderTriple> truths;
    for (size_t i = 0; i < symbols.size(); ++i) {
        const TPlaced& s = symbols[i];
        TSymbolOptions options;
        options.FixedVersion = s.Version;
        const TSymbolGrid grid = EncodeSymbol(u"symbol " + std::u16string(1, static_cast<char16_t>(u'A' + i)), options);
        const TPlacement placement = Similarity(grid.Side, s.Module, s.Angle, s.X, s.Y);
        DrawSymbol(picture, grid, placement);
        truths.push_back(TrueFinders(grid.Side, placement));
    }
    const TLocated located = Locate(picture);
    EXPECT_GE(located.Patterns.size(), 3 * symbols.size());
    for (size_t i = 0; i < truths.size(); ++i) {
        const TFinderTriple& truth = truths[i];
        const auto first = std::find_if(located.Triples.begin(), located.Triples.end(), [&](const TFinderTriple& t) {
            return Holds(t, truth.TopLeft) || Holds(t, truth.TopRight) || Holds(t, truth.BottomLeft);
        });
        ASSERT_NE(first, located.Triples.end()) << "symbol " << i;
        EXPECT_TRUE(TripleIs(*first, truth, false, 0.3, 0.12)) << "symbol " << i;
    }
}

TEST(SeveralSymbols, AtDifferentScalesAndAngles) {
    ExpectEachFirst(1400, 1000,
                    {{1, 4, 0, 150, 150},
                     {3, 3, 30, 450, 170},
                     {5, 5, 45, 850, 250},
                     {2, 6, 100, 1220, 220},
                     {7, 3, 200, 200, 600},
                     {10, 2.5, 12, 600, 650},
                     {4, 4, 300, 1000, 700},
                     {2, 2, 80, 1300, 900}});
}

TEST(SeveralSymbols, AlikeSideBySideInARowAndInASquare) {
    // Version 2 at 4 pixels: 25 modules and a quiet zone of 4 are 132 pixels.
    std::vector<TPlaced> row, square;
    for (int32_t i = 0; i < 4; ++i) row.push_back({2, 4, 0, 70 + 132.0 * i, 70});
    for (int32_t i = 0; i < 9; ++i) square.push_back({2, 4, 0, 70 + 132.0 * (i % 3), 70 + 132.0 * (i / 3)});
    ExpectEachFirst(540, 140, row);
    ExpectEachFirst(410, 410, square);
    // 34 modules apart, the finders of neighbours are as far apart as a
    // version 6 symbol's: only the patterns between them tell.
    std::vector<TPlaced> wider;
    for (int32_t i = 0; i < 9; ++i) wider.push_back({2, 4, 0, 70 + 136.0 * (i % 3), 70 + 136.0 * (i / 3)});
    ExpectEachFirst(420, 420, wider);
    // Turned together, as a sheet of labels photographed askew.
    std::vector<TPlaced> turned;
    for (int32_t i = 0; i < 4; ++i) {
        const double dx = 132.0 * (i % 2), dy = 132.0 * (i / 2), c = 0.8660254, s = 0.5; // 30 degrees
        turned.push_back({2, 4, 30, 200 + c * dx - s * dy, 120 + s * dx + c * dy});
    }
    ExpectEachFirst(420, 420, turned);
}

} // namespace
