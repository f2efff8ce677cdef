// The whole reader on drawn pictures: each kind of picture a reader meets
// (scale, angle, perspective, blur, noise, contrast, light, polarity,
// mirror), several symbols at once with their corners, the options, and the
// pictures with nothing to read.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>

#include "DecoderPictures.h"
#include "decoder/QRDecoder.h"

namespace {

using namespace Varno::Common::QRDecoder;
using Testing::TGreyPicture;
using Testing::TPlacement;
using Testing::TSymbolGrid;

// The tests below all leave level at M, the level that ReadsEveryKindOfPicture expects back.
TSymbolGrid Symbol(const std::u16string& text, int32_t version = 0, int32_t level = Varno::Common::QRCode::kLevelM) {
    Varno::Common::QRCode::TSymbolOptions options;
    options.FixedVersion = version;
    options.Level = level;
    return Testing::EncodeSymbol(text, options);
}

// Each corner read within `tolerance` pixels of where the placement drew it.
void ExpectCorners(const TDecodedSymbol& symbol, const TPlacement& placement, int32_t side, double tolerance) {
    // Module coordinates of the symbol's outer edges, clockwise from its own top left, in the
    // order of TDecodedSymbol::Corners. The far edge is side, not side - 1, because a corner lies
    // at the end of the last module.
    const std::pair<int32_t, int32_t> grid[4] = {{0, 0}, {side, 0}, {side, side}, {0, side}};
    for (size_t i = 0; i < 4; ++i) {
        const TPointF drawn = placement.Map(grid[i].first, grid[i].second);
        EXPECT_NEAR(symbol.Corners[i].X, drawn.X, tolerance) << "corner " << i;
        EXPECT_NEAR(symbol.Corners[i].Y, drawn.Y, tolerance) << "corner " << i;
    }
}

// The rows of kKinds fill these fields by position, so a new field belongs at the end, with a
// default.
struct TKindCase {
    const char* Name;
    int32_t Version;
    double ModuleSize;
    double Angle;
    std::function<void(TGreyPicture&)> Ill; // applied after drawing; may be empty
    Testing::TDrawing Drawing;
    double Tilt = 0; // corners moved by this many modules: a view from one side
    bool Mirror = false;
};

// Centres the symbol in a size x size picture, then tilts it, then mirrors it. The returned
// placement is used both for drawing and for the expected corners, so the two cannot drift apart.
TPlacement Place(const TKindCase& c, int32_t side, int32_t size) {
    TPlacement p = Testing::Similarity(side, c.ModuleSize, c.Angle, size / 2.0, size / 2.0);
    if (c.Tilt != 0) {
        // Tilt counts modules, t pixels: 3 modules of 4 pixels move the corners by up to 12
        // pixels.
        const double t = c.Tilt * c.ModuleSize;
        auto moved = [&](double gx, double gy, double dx, double dy) {
            const TPointF q = p.Map(gx, gy);
            return TPointF{static_cast<float>(q.X + dx), static_cast<float>(q.Y + dy)};
        };
        // The shifts differ so that the result is no parallelogram, which a mere rotation or shear
        // would give. With t = 12 they are (-12, -6), (6, 0), (0, 4) and (-12, 12). The corners go
        // in the same order as in ExpectCorners.
        p = Testing::Perspective(side, {{moved(0, 0, -t, -t / 2), moved(side, 0, t / 2, 0), moved(side, side, 0, t / 3),
                                         moved(0, side, -t, t)}});
    }
    return c.Mirror ? Testing::Mirrored(p, side) : p;
}

const Testing::TDrawing kPlain{};
// The two grey levels lie only 60 apart, out of a range of 255.
const Testing::TDrawing kLowContrast{110, 170, 4, 4};
// Dark modules are drawn at 255 and light ones at 0, so Dark > Light holds and the test expects
// LightOnDark.
const Testing::TDrawing kInverted{255, 0, 4, 4};

// The drawings are copied into the rows during initialisation, which runs in order of definition
// within a file, so kPlain, kLowContrast and kInverted must stay above. An empty {} means no
// degradation; the numbers after the drawing are Tilt and then Mirror, hence the 0 before true.
const TKindCase kKinds[] = {
    {"upright, 4 pixels a module", 3, 4, 0, {}, kPlain},
    {"2 pixels a module", 2, 2, 0, {}, kPlain},
    {"3 pixels a module, v10", 10, 3, 0, {}, kPlain},
    {"turned 13 degrees", 5, 4, 13, {}, kPlain},
    {"turned 90 degrees", 7, 3, 90, {}, kPlain},
    {"turned 187 degrees", 4, 4, 187, {}, kPlain},
    {"turned 301 degrees, v15", 15, 3, 301, {}, kPlain},
    {"perspective", 6, 4, 20, {}, kPlain, 3},
    {"perspective, v20", 20, 3.5, 5, {}, kPlain, 5},
    {"blur", 4, 4, 30, [](TGreyPicture& p) { Testing::GaussianBlur(p, 1.2); }, kPlain},
    {"noise", 4, 4, 10, [](TGreyPicture& p) { Testing::AddNoise(p, 30, 7); }, kPlain},
    {"low contrast", 5, 4, 0, {}, kLowContrast},
    {"uneven light", 5, 4, 45, [](TGreyPicture& p) { Testing::UnevenLight(p, 1.0, 0.35, 0, 40); }, kPlain},
    {"light on dark", 3, 4, 0, {}, kInverted},
    {"mirrored", 8, 3, 25, {}, kPlain, 0, true},
    {"mirrored light on dark", 2, 4, 100, {}, kInverted, 0, true},
    {"v40 at 3 pixels a module", 40, 3, 0, {}, kPlain},
};

TEST(DecodeGrey, ReadsEveryKindOfPicture) {
    for (const TKindCase& c : kKinds) {
        SCOPED_TRACE(c.Name);
        // At most 12 characters of the name keep the text short enough for the smallest version
        // used, 2: the first row encodes "Tessera upright, 4 p". The names must stay ASCII, since
        // they are widened and later narrowed one character at a time.
        const std::u16string text =
            u"Tessera " + std::u16string(c.Name, c.Name + std::char_traits<char>::length(c.Name)).substr(0, 12);
        const TSymbolGrid grid = Symbol(text, c.Version);
        // The 8 extra modules leave a margin of 4 on each side, and the factor 1.5 exceeds the
        // square root of 2, so a symbol turned by 45 degrees still fits. Version 3 at 4 pixels
        // gives (29 + 8) x 4 x 1.5 = 222; the last term adds room for tilted corners, 72 pixels
        // for tilt 3.
        const int32_t size = static_cast<int32_t>((grid.Side + 8) * c.ModuleSize * 1.5 + 6 * c.Tilt * c.ModuleSize);
        // The background takes the drawing's light value, 0 for the inverted kinds, so that the
        // margin around the symbol matches its light modules.
        TGreyPicture picture(size, size, c.Drawing.Light);
        const TPlacement placement = Place(c, grid.Side, size);
        Testing::DrawSymbol(picture, grid, placement, c.Drawing);
        if (c.Ill) {
            c.Ill(picture);
        }
        const auto symbols = DecodeGrey(picture.View());
        // Guards symbols[0] below. A failure ends the whole test, so the kinds after it are not
        // tried; the trace names the one that failed.
        ASSERT_EQ(symbols.size(), 1u);
        const TDecodedSymbol& s = symbols[0];
        EXPECT_EQ(s.Text, std::string(text.begin(), text.end()));
        EXPECT_EQ(s.Version, c.Version);
        EXPECT_EQ(s.Level, TLevel::M);
        EXPECT_EQ(s.Mirrored, c.Mirror);
        EXPECT_EQ(s.LightOnDark, c.Drawing.Dark > c.Drawing.Light);
        // The tolerance is one module, so it grows with the scale of the drawing.
        ExpectCorners(s, placement, grid.Side, c.ModuleSize);
    }
}

TEST(DecodeGrey, ReadsSeveralSymbolsInReadingOrderWithTheirCorners) {
    struct TPlaced {
        std::u16string Text;
        int32_t Version;
        double ModuleSize, Angle, X, Y;
    };
    // Listed out of reading order on purpose: the result is sorted by the top-left corners.
    const TPlaced placed[] = {
        {u"lower right", 5, 4, 200, 620, 560},
        {u"upper left", 2, 4, 0, 140, 130},
        {u"upper right", 7, 3, 33, 560, 150},
        {u"lower left, larger version", 12, 3, 300, 170, 580},
    };
    TGreyPicture picture(800, 780);
    // Both vectors run parallel to placed, so that each symbol can be checked against its own
    // drawing whatever its place in the result.
    std::vector<TPlacement> placements;
    std::vector<int32_t> sides;
    for (const TPlaced& p : placed) {
        const TSymbolGrid grid = Symbol(p.Text, p.Version);
        placements.push_back(Testing::Similarity(grid.Side, p.ModuleSize, p.Angle, p.X, p.Y));
        sides.push_back(grid.Side);
        Testing::DrawSymbol(picture, grid, placements.back());
    }
    const auto symbols = DecodeGrey(picture.View());
    ASSERT_EQ(symbols.size(), 4u);
    // Only the vertical order is checked. Corners[0] is the symbol's own top left, which for a
    // turned symbol need not be its highest point in the picture.
    for (size_t i = 1; i < symbols.size(); ++i) {
        EXPECT_LE(symbols[i - 1].Corners[0].Y, symbols[i].Corners[0].Y);
    }
    for (size_t k = 0; k < 4; ++k) {
        const std::string text(placed[k].Text.begin(), placed[k].Text.end());
        // Matched by text rather than position, so the four texts must differ.
        const auto found =
            std::find_if(symbols.begin(), symbols.end(), [&](const TDecodedSymbol& s) { return s.Text == text; });
        ASSERT_NE(found, symbols.end()) << text;
        SCOPED_TRACE(text);
        ExpectCorners(*found, placements[k], sides[k], placed[k].ModuleSize);
    }
    // Four symbols are in the picture, so a count of 2 shows that the limit works; which two are
    // returned is left open.
    TDecodeOptions two;
    two.MaxSymbols = 2;
    EXPECT_EQ(DecodeGrey(picture.View(), two).size(), 2u);
}

TEST(DecodeGrey, ReadsInvertedAndMirroredSymbolsOnlyWhenAsked) {
    const TSymbolGrid grid = Symbol(u"only when asked", 3);
    const TPlacement upright = Testing::Similarity(grid.Side, 4, 0, 100, 100);
    TGreyPicture inverted(200, 200, 0), mirrored(200, 200);
    Testing::DrawSymbol(inverted, grid, upright, kInverted);
    Testing::DrawSymbol(mirrored, grid, Testing::Mirrored(upright, grid.Side));
    // Each option is switched off alone and tried on both pictures: it must hide its own kind and
    // leave the other readable.
    TDecodeOptions noInverted, noMirrored;
    noInverted.TryLightOnDark = false;
    noMirrored.TryMirrored = false;
    EXPECT_TRUE(DecodeGrey(inverted.View(), noInverted).empty());
    EXPECT_EQ(DecodeGrey(inverted.View(), noMirrored).size(), 1u);
    EXPECT_TRUE(DecodeGrey(mirrored.View(), noMirrored).empty());
    EXPECT_EQ(DecodeGrey(mirrored.View(), noInverted).size(), 1u);
}

// A half-size copy is read only when the picture itself gives nothing: a
// symbol under heavy noise at 6 pixels a module.
TEST(DecodeGrey, ReadsANoisyPictureThroughItsHalfSizeCopy) {
    const TSymbolGrid grid = Symbol(u"through the noise", 4);
    TGreyPicture picture(420, 420);
    const TPlacement placement = Testing::Similarity(grid.Side, 6, 8, 210, 210);
    Testing::DrawSymbol(picture, grid, placement);
    // The strength is 70, against 30 in the "noise" row of kKinds.
    Testing::AddNoise(picture, 70, 11);
    const auto symbols = DecodeGrey(picture.View());
    ASSERT_EQ(symbols.size(), 1u);
    EXPECT_EQ(symbols[0].Text, "through the noise");
    // The corners are compared in pixels of the full picture, so those found in the half-size copy
    // must have been scaled back.
    ExpectCorners(symbols[0], placement, grid.Side, 6);
}

TEST(DecodeGrey, FindsNothingWhereThereIsNoSymbol) {
    TGreyPicture blank(300, 200), noise(300, 200), one(1, 1, 0);
    Testing::AddNoise(noise, 90, 3);
    EXPECT_TRUE(DecodeGrey(blank.View()).empty());
    EXPECT_TRUE(DecodeGrey(noise.View()).empty());
    EXPECT_TRUE(DecodeGrey(one.View()).empty());
    EXPECT_TRUE(DecodeGrey(TGreyView{}).empty());
    // A width of 0 makes the view empty, so null pixels are accepted here;
    // RefusesAnInconsistentView has the null view of 10 x 10 that raises.
    EXPECT_TRUE(DecodeGrey(TGreyView{nullptr, 0, 50, 0}).empty());
    // A symbol cut in half is not read, and nothing wrong comes out.
    const TSymbolGrid grid = Symbol(u"cut in half", 2);
    // Version 2 has 25 modules, 100 pixels at this scale. Centred on x = 0 it spans -50 to 50, so
    // its left half falls outside the picture, while from top to bottom (20 to 120 of 140) it is
    // complete.
    TGreyPicture cut(60, 140);
    Testing::DrawSymbol(cut, grid, Testing::Similarity(grid.Side, 4, 0, 70, 70));
    EXPECT_TRUE(DecodeGrey(cut.View()).empty());
}

TEST(DecodeGrey, RefusesAnInconsistentView) {
    // Exactly 10 x 10 pixels. The bottom-up view would stay inside them, from its first row at
    // byte 90 to its last at 0, so it is the negative stride itself that is refused.
    const std::vector<uint8_t> pixels(100, 255);
    const TGreyView cases[] = {
        {pixels.data(), 10, 10, 9},        // rows overlap
        {pixels.data() + 90, 10, 10, -10}, // bottom-up
        {pixels.data(), -1, 10, 10},       // negative width
        {pixels.data(), 10, -3, 10},       // negative height
        {nullptr, 10, 10, 10},             // no pixels
    };
    for (const TGreyView& view : cases) {
        EXPECT_THROW(DecodeGrey(view), std::invalid_argument)
            << view.Width << "x" << view.Height << " stride " << view.Stride;
    }
}

// Rows with padding between them read as the picture without.
TEST(DecodeGrey, FollowsTheStride) {
    const TSymbolGrid grid = Symbol(u"stride", 2);
    TGreyPicture picture(160, 160);
    Testing::DrawSymbol(picture, grid, Testing::Similarity(grid.Side, 4, 0, 80, 80));
    // 13 bytes of padding follow each row of 160. They are 0, unlike the light margin, so a reader
    // that took the rows as adjoining would see a skewed picture with dark pixels in it.
    const int32_t stride = 173;
    std::vector<uint8_t> padded(static_cast<size_t>(stride) * 160, 0);
    for (int32_t y = 0; y < 160; ++y) {
        std::copy_n(&picture.At(0, y), 160, padded.data() + y * stride);
    }
    const auto plain = DecodeGrey(picture.View());
    const auto strided = DecodeGrey(TGreyView{padded.data(), 160, 160, stride});
    ASSERT_EQ(plain.size(), 1u);
    ASSERT_EQ(strided.size(), 1u);
    EXPECT_EQ(strided[0].Text, "stride");
    // Compared exactly, without a tolerance: the pixels are the same, so the stride must not
    // change any step of the calculation.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(strided[0].Corners[i].X, plain[0].Corners[i].X);
        EXPECT_EQ(strided[0].Corners[i].Y, plain[0].Corners[i].Y);
    }
}

} // namespace
