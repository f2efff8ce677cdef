// The reader on pictures at the edge of what it reads, drawn small enough to
// run under the sanitizers: a faint symbol, version 1 (no alignment pattern)
// seen from one side, and a view so steep that the near finder pattern is no
// square. (The full distortion tables, with zbar beside them, are
// tests/python/test_read_distortions.py.)

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "DecoderPictures.h"
#include "decoder/QRDecoder.h"

namespace {

using namespace Varno::Common::QRDecoder;
using Testing::TGreyPicture;

struct THardCase {
    const char* Name;
    const char16_t* Text;
    int32_t Version;
    double ModuleSize;
    // The symbol's corners (0, 0), (side, 0), (side, side), (0, side) moved
    // by these many modules (x, y) from an upright placement.
    std::array<std::array<double, 2>, 4> Moves;
    Testing::TDrawing Drawing;
    std::function<void(TGreyPicture&)> Ill; // may be empty
};

constexpr std::array<std::array<double, 2>, 4> kUpright{};
Testing::TDrawing Faint() {
    Testing::TDrawing d;
    d.Dark = 128;
    d.Light = 140;
    return d;
}

TEST(HardPictures, EachReadsToItsText) {
    const THardCase cases[] = {
        {"12 grey levels between dark and light", u"https://example.com/faint", 3, 4, kUpright, Faint(), nullptr},
        {"version 1 tilted back", u"HELLO", 1, 6, {{{1.5, 0}, {-1.5, 0}, {0, 0}, {0, 0}}}, {}, nullptr},
        {"version 1 turned to one side", u"HELLO", 1, 6, {{{0, 1.5}, {0, 0}, {0, 0}, {0, -1.5}}}, {}, nullptr},
        {"version 1 corner pulled in", u"HELLO", 1, 6, {{{2.5, 1.5}, {0, 0}, {0, 0}, {0, 0}}}, {}, nullptr},
        {"version 2 in steep perspective",
         u"The quick brown fox ",
         2,
         6,
         {{{4.5, 0}, {-4.5, 0}, {0, 0}, {0, 0}}},
         {},
         nullptr},
    };
    for (const THardCase& c : cases) {
        Varno::Common::QRCode::TSymbolOptions options;
        options.FixedVersion = c.Version;
        options.Level = Varno::Common::QRCode::kLevelM;
        const Testing::TSymbolGrid grid = Testing::EncodeSymbol(c.Text, options);
        const double m = c.ModuleSize;
        const int32_t size = static_cast<int32_t>((grid.Side + 12) * m);
        const double origin = 6 * m, far = origin + grid.Side * m;
        const std::array<std::array<double, 2>, 4> upright{
            {{origin, origin}, {far, origin}, {far, far}, {origin, far}}};
        std::array<TPointF, 4> corners;
        for (size_t i = 0; i < 4; ++i)
            corners[i] = {static_cast<float>(upright[i][0] + c.Moves[i][0] * m),
                          static_cast<float>(upright[i][1] + c.Moves[i][1] * m)};
        TGreyPicture picture(size, size, c.Drawing.Light);
        Testing::DrawSymbol(picture, grid, Testing::Perspective(grid.Side, corners), c.Drawing);
        if (c.Ill) c.Ill(picture);
        const std::vector<TDecodedSymbol> found = DecodeGrey(picture.View());
        if (found.size() != 1) {
            ADD_FAILURE() << c.Name << ": " << found.size() << " symbols";
            continue;
        }
        const std::u16string text(c.Text);
        EXPECT_EQ(found[0].Text, std::string(text.begin(), text.end())) << c.Name;
        EXPECT_EQ(found[0].Version, c.Version) << c.Name;
    }
}

} // namespace
