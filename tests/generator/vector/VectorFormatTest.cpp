// The SVG and EPS texts themselves: exact bytes of a small fixture, the dark
// runs read back by small interpreters of the two formats, colour fractions,
// errors and the single write. No external tool is needed here.

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <sstream>

#include "foundation/core/Exception.h"
#include "foundation/streams/MemoryStream.h"
#include "generator/QCodeGenerator.h"
#include "generator/vector/VectorPicture.h"
#include "ExpectThrow.h"

using namespace QRCodeGenerator;
using Varno::Common::Streams::TMemoryStream;

namespace {

// Cells are given row by row, from the top. Their number is not compared with rows * columns,
// which the error test uses to build a grid that contradicts itself.
TModuleGrid Grid(int32_t rows, int32_t columns, std::vector<uint8_t> cells) {
    TModuleGrid grid;
    grid.Rows = rows;
    grid.Columns = columns;
    grid.Cells = std::move(cells);
    return grid;
}

// Builds a real symbol through the generator, with only the text and the quiet zone set. The
// margin is part of the resulting matrix.
TModuleGrid Symbol(const std::u16string& text, int32_t quietZone) {
    TQCodeGenerator generator;
    generator.SetData(text);
    generator.SetQuietZone(quietZone);
    return generator.GetMatrix();
}

// Rows 3, columns 4: runs at both edges, an empty row, a full row.
TModuleGrid Fixture() { return Grid(3, 4, {1, 1, 0, 1, 0, 0, 0, 0, 1, 1, 1, 1}); }

// Half-open bounds in modules: X1 and Y1 lie just past the last one, so a run of two modules from
// column 0 has X0 = 0 and X1 = 2.
struct TRect {
    int64_t X0, Y0, X1, Y1;
};

// Reads an SVG path of stroked horizontal lines, one unit wide: M/m moves and
// h runs, each line through the middle of a module row (y = row + 0.5), into
// the rectangles the stroke covers; fails the test on anything else (another
// command, a fraction other than the row's .5, a line off the middle).
std::vector<TRect> ReadPath(const std::string& d) {
    std::vector<TRect> rects;
    size_t at = 0;
    int64_t x = 0, twiceY = 0; // y in half units
    // A number with an optional ".5" (returned doubled when half is true).
    auto number = [&](bool half) {
        while (at < d.size() && d[at] == ' ') ++at;
        size_t end = at;
        if (end < d.size() && d[end] == '-') ++end;
        while (end < d.size() && std::isdigit(static_cast<unsigned char>(d[end]))) ++end;
        const bool bareFraction = end == at && end < d.size() && d[end] == '.'; // ".5"
        EXPECT_TRUE(end > at || bareFraction) << "a number expected at " << at << " of " << d;
        int64_t value = bareFraction ? 0 : std::stoll(d.substr(at, end - at));
        if (half) value *= 2;
        if (end < d.size() && d[end] == '.') {
            EXPECT_TRUE(half && d.compare(end, 2, ".5") == 0) << "a fraction at " << end;
            end += 2;
            ++value;
        }
        at = end;
        return value;
    };
    while (at < d.size()) {
        const char command = d[at++];
        switch (command) {
        case 'M':
        case 'm': {
            const int64_t dx = number(false), dy = number(true);
            x = command == 'M' ? dx : x + dx;
            twiceY = command == 'M' ? dy : twiceY + dy;
            break;
        }
        case 'h': {
            const int64_t length = number(false);
            EXPECT_EQ(twiceY % 2, 1) << "a line off the middle of its row at " << at;
            EXPECT_GT(length, 0) << "runs go rightwards";
            rects.push_back({x, twiceY / 2, x + length, twiceY / 2 + 1});
            x += length;
            break;
        }
        default: ADD_FAILURE() << "unexpected '" << command << "' at " << at - 1; return rects;
        }
    }
    return rects;
}

// The value of name="..." in the first <element ...> (plain search: a path
// can be longer than std::regex handles).
std::string Attribute(const std::string& svg, const std::string& element, const std::string& name) {
    // The space after the element name keeps a longer name with the same beginning from matching.
    // The space before the attribute name below does the same for names that merely end alike,
    // which matters for one as short as "d".
    const size_t start = svg.find("<" + element + " ");
    if (start == std::string::npos) return "(missing)";
    const size_t end = svg.find('>', start);
    const size_t at = svg.find(" " + name + "=\"", start);
    // A hit behind the closing bracket belongs to a later element and counts as missing.
    if (at == std::string::npos || at > end) return "(missing)";
    // Skips the space, the name, the equals sign and the quote: four characters for "d".
    const size_t value = at + name.size() + 3;
    return svg.substr(value, svg.find('"', value) - value);
}

// The "x y w R" runs of an EPS text.
std::vector<TRect> ReadEpsRuns(const std::string& eps) {
    std::vector<TRect> rects;
    // The lookahead leaves the separator after R unconsumed. "0 0 2 R 3 0 1 R" yields two runs,
    // while the background's "0 0 4 3 rectfill" yields none, as no R follows its numbers.
    const std::regex run(R"((\d+) (\d+) (\d+) R(?=[ \n]))");
    for (auto it = std::sregex_iterator(eps.begin(), eps.end(), run); it != std::sregex_iterator(); ++it) {
        const int64_t x = std::stoll((*it)[1]), y = std::stoll((*it)[2]), w = std::stoll((*it)[3]);
        // The EPS gives no height for a run; its R procedure supplies 1, hence y + 1.
        rects.push_back({x, y, x + w, y + 1});
    }
    return rects;
}

// The rectangles must cover exactly the dark cells, one row high, without
// overlap, and two runs never touch in one row (they would have been merged).
void ExpectRunsOfGrid(const std::vector<TRect>& rects, const TModuleGrid& grid) {
    std::vector<uint8_t> covered(grid.Cells.size(), 0);
    for (const TRect& r : rects) {
        ASSERT_EQ(r.Y1 - r.Y0, 1) << "run at " << r.X0 << "," << r.Y0;
        // The bounds must hold before covered is indexed below. An assertion here ends only this
        // helper, and the calling test goes on with its next check.
        ASSERT_TRUE(r.X0 >= 0 && r.X1 <= grid.Columns && r.X0 < r.X1 && r.Y0 >= 0 && r.Y0 < grid.Rows)
            << "run at " << r.X0 << "," << r.Y0 << " leaves the grid";
        for (int64_t x = r.X0; x < r.X1; ++x) {
            uint8_t& cell = covered[static_cast<size_t>(r.Y0 * grid.Columns + x)];
            ASSERT_EQ(cell, 0) << "module " << x << "," << r.Y0 << " drawn twice";
            cell = 1;
        }
        // Looks at the cells just outside the run. If dark cells 0 and 1 were drawn as two runs,
        // the first would find cell 1 dark on its right and fail, although the coverage is
        // complete.
        const bool touchesLeft = r.X0 > 0 && grid.IsBlack(static_cast<int32_t>(r.Y0), static_cast<int32_t>(r.X0 - 1));
        const bool touchesRight =
            r.X1 < grid.Columns && grid.IsBlack(static_cast<int32_t>(r.Y0), static_cast<int32_t>(r.X1));
        EXPECT_FALSE(touchesLeft || touchesRight) << "run at " << r.X0 << "," << r.Y0 << " is not merged";
    }
    // The loop above finds modules drawn twice; this one finds dark modules left out and light
    // ones painted.
    for (int32_t row = 0; row < grid.Rows; ++row)
        for (int32_t column = 0; column < grid.Columns; ++column)
            ASSERT_EQ(covered[static_cast<size_t>(row * grid.Columns + column)] != 0, grid.IsBlack(row, column))
                << "module " << column << "," << row;
}

// Counts the writes a picture takes.
class TCountingStream final : public TMemoryStream {
public:
    int32_t Write(const void* buffer, int32_t count) override {
        ++Writes;
        return TMemoryStream::Write(buffer, count);
    }
    int Writes = 0;
};

// Copies the whole content from the beginning, wherever the stream's position is after writing.
std::string Text(TMemoryStream& stream) {
    return std::string(static_cast<const char*>(stream.GetMemory()), static_cast<size_t>(stream.GetSize()));
}

} // namespace

TEST(VectorFormat, SvgOfTheFixtureIsExactlyTheseBytes) {
    EXPECT_EQ(MakeSvg(Fixture(), {40, 0x00336699, 0x00F0E0D0}),
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"40\" "
              "viewBox=\"0 0 4 3\" shape-rendering=\"crispEdges\">\n"
              "<rect width=\"4\" height=\"3\" fill=\"#d0e0f0\"/>\n"
              "<path stroke=\"#963\" d=\"M0 .5h2m1 0h1m-4 2h4\"/>\n"
              "</svg>\n");
}

TEST(VectorFormat, EpsOfTheFixtureIsExactlyTheseBytes) {
    // The translation and the negative vertical scale put row 0 at the top, since PostScript
    // counts upwards. One module is 40 / 4 = 10 points wide and 40 / 3 high, so the grid is
    // stretched to fill the square.
    EXPECT_EQ(MakeEps(Fixture(), {40, 0x00336699, 0x00F0E0D0}), "%!PS-Adobe-3.0 EPSF-3.0\n"
                                                                "%%Creator: Tessera\n"
                                                                "%%BoundingBox: 0 0 40 40\n"
                                                                "%%LanguageLevel: 2\n"
                                                                "%%EndComments\n"
                                                                "save\n"
                                                                "/R{1 rectfill}bind def\n"
                                                                "0 40 translate 40 4 div 40 3 div neg scale\n"
                                                                ".816 .879 .942 setrgbcolor\n"
                                                                "0 0 4 3 rectfill\n"
                                                                ".6 .4 .2 setrgbcolor\n"
                                                                "0 0 2 R 3 0 1 R\n"
                                                                "0 2 4 R\n"
                                                                "restore\n"
                                                                "showpage\n"
                                                                "%%EOF\n");
}

// Symbols of several versions and quiet zones, and grids made by hand.
TEST(VectorFormat, BothFormatsDrawExactlyTheDarkModulesAsMergedRuns) {
    // The hand-made grids cover the extremes of merging: a single module, full rows, and rows in
    // which no two dark modules touch.
    const std::pair<const char*, TModuleGrid> grids[] = {
        {"fixture", Fixture()},
        {"one dark module", Grid(1, 1, {1})},
        {"all dark", Grid(2, 3, {1, 1, 1, 1, 1, 1})},
        {"alternating", Grid(2, 5, {1, 0, 1, 0, 1, 0, 1, 0, 1, 0})},
        {"HELLO WORLD, quiet zone 0", Symbol(u"HELLO WORLD", 0)},
        {"HELLO WORLD, quiet zone 4", Symbol(u"HELLO WORLD", 4)},
        {"version 10", Symbol(std::u16string(250, u'x'), 2)},
        {"version 40", Symbol(std::u16string(2900, u'x'), 4)},
    };
    for (const auto& [name, grid] : grids) {
        SCOPED_TRACE(name);
        const std::string svg = MakeSvg(grid, {200, 0, 0x00FFFFFF});
        // Width comes before height, so columns precede rows: "0 0 4 3" for the fixture. The
        // picture size of 200 must not appear here.
        EXPECT_EQ(Attribute(svg, "svg", "viewBox"),
                  "0 0 " + std::to_string(grid.Columns) + " " + std::to_string(grid.Rows));
        // The second search begins one character after the first hit, so it finds only a further
        // path.
        EXPECT_EQ(svg.find("<path", svg.find("<path") + 1), std::string::npos) << "one path only";
        ExpectRunsOfGrid(ReadPath(Attribute(svg, "path", "d")), grid);
        ExpectRunsOfGrid(ReadEpsRuns(MakeEps(grid, {200, 0, 0x00FFFFFF})), grid);
    }
}

TEST(VectorFormat, AGridWithoutDarkModulesHasNoPathAndNoRuns) {
    const TModuleGrid light = Grid(2, 2, {0, 0, 0, 0});
    const std::string svg = MakeSvg(light, {10, 0, 0x00FFFFFF});
    EXPECT_EQ(svg.find("<path"), std::string::npos);
    EXPECT_NE(svg.find("<rect width=\"2\" height=\"2\" fill=\"#fff\"/>"), std::string::npos);
    EXPECT_TRUE(ReadEpsRuns(MakeEps(light, {10, 0, 0x00FFFFFF})).empty());
}

// Every byte value comes back from its fraction whether the interpreter
// rounds to the nearest byte or truncates; the top byte of the value (a
// system colour's flag) is ignored as in the raster pictures.
TEST(VectorFormat, EpsColourFractionsGiveBackEveryByte) {
    const TModuleGrid grid = Grid(1, 1, {1});
    // Finds the colour of the dark modules: it must be followed by a run of three numbers and R.
    // The background colour comes earlier but is followed by four numbers and rectfill.
    const std::regex colour(R"(\n(\S+) (\S+) (\S+) setrgbcolor\n\d+ \d+ \d+ R)");
    for (int byte = 0; byte < 256; ++byte) {
        for (const int32_t top : {0x00000000, static_cast<int32_t>(0x80000000u)}) {
            // Red = byte, green and blue shifted so that each channel is checked.
            const int32_t value = top | byte | ((byte + 85) % 256) << 8 | ((byte + 170) % 256) << 16;
            const std::string eps = MakeEps(grid, {10, value, 0x00FFFFFF});
            std::smatch match;
            ASSERT_TRUE(std::regex_search(eps, match, colour)) << eps;
            // For byte 200 the channels are 200, 285 % 256 = 29 and 370 % 256 = 114, so one
            // picture tests three different values.
            const int expected[3] = {byte, (byte + 85) % 256, (byte + 170) % 256};
            for (int c = 0; c < 3; ++c) {
                // A fraction rounded to the nearest thousandth would not do. 224 / 255 is 0.8784,
                // and .878 * 255 = 223.89 truncates to 223, while .879 * 255 = 224.145 gives 224
                // by truncating and by rounding.
                const double scaled = std::stod(match[c + 1].str()) * 255;
                EXPECT_EQ(std::lround(scaled), expected[c]) << match[c + 1] << " for byte " << expected[c];
                // The small addend absorbs floating-point error where the product should be whole,
                // as in .6 * 255 = 153, which could otherwise fall just below and lose one.
                EXPECT_EQ(static_cast<int>(std::floor(scaled + 1e-9)), expected[c])
                    << match[c + 1] << " for byte " << expected[c];
                // At most a point and three digits, with no leading zero, which keeps the text
                // short.
                EXPECT_LE(match[c + 1].length(), 4);
            }
        }
    }
}

TEST(VectorFormat, SvgColoursAreTheLowThreeBytesAsRedGreenBlue) {
    const TModuleGrid grid = Grid(1, 1, {1});
    const std::tuple<int32_t, const char*> cases[] = {
        {0x00000000, "#000"},
        {0x00FFFFFF, "#fff"},
        {0x000000FF, "#f00"},
        {0x00FF0000, "#00f"},
        {0x00402010, "#102040"},
        {0x00442211, "#124"},
        {0x00442210, "#102244"}, // one byte without a repeated digit: the long form
        {0x00402211, "#112240"},
        {0x00442011, "#112044"},
        {static_cast<int32_t>(0x80000005u), "#050000"}, // a system colour: its index bytes, as the PNG shows it
        {0x7F0A0B0C, "#0c0b0a"},
    };
    for (const auto& [value, hex] : cases) {
        SCOPED_TRACE(hex);
        EXPECT_EQ(Attribute(MakeSvg(grid, {10, value, value}), "path", "stroke"), hex);
        EXPECT_EQ(Attribute(MakeSvg(grid, {10, 0, value}), "rect", "fill"), hex);
    }
}

// Long rows: every move is the shorter of the relative and the absolute one,
// and the runs still land on their modules (read back above).
TEST(VectorFormat, SvgMovesAreTheShorterOfRelativeAndAbsolute) {
    std::vector<uint8_t> cells(2 * 120, 0);
    cells[0] = cells[119] = 1; // row 0: both ends
    cells[120 + 118] = 1;      // row 1: near the right end, after the row-0 run ending at 120
    cells[120 + 2] = 0;
    const TModuleGrid grid = Grid(2, 120, cells);
    const std::string d = Attribute(MakeSvg(grid, {10, 0, 0x00FFFFFF}), "path", "d");
    EXPECT_EQ(d, "M0 .5h1m118 0h1m-2 1h1");
    ExpectRunsOfGrid(ReadPath(d), grid);
    std::vector<uint8_t> far(2 * 120, 0);
    far[119] = far[120] = 1; // row 0 ends at 120, row 1 starts at 0: "M0 1.5" beats "m-120 1"
    EXPECT_EQ(Attribute(MakeSvg(Grid(2, 120, far), {10, 0, 0x00FFFFFF}), "path", "d"), "M119 .5h1M0 1.5h1");
}

// Opacity: 0 leaves the colour out, 1 .. 254 is an opacity attribute in SVG
// and an opaque colour in EPS; 255 writes what the default picture writes.
TEST(VectorFormat, AlphaLeavesOutOrFadesAColour) {
    const TModuleGrid grid = Fixture();
    const struct {
        uint8_t Dark, Light;
        const char* Rect; // the rect element, or "" for none
        const char* Path; // the path's attributes before d, or "" for no path
        bool EpsBackground, EpsRuns;
    } cases[] = {
        {255, 255, "<rect width=\"4\" height=\"3\" fill=\"#fff\"/>", "<path stroke=\"#000\" d=", true, true},
        {255, 0, "", "<path stroke=\"#000\" d=", false, true},
        {0, 255, "<rect width=\"4\" height=\"3\" fill=\"#fff\"/>", "", true, false},
        {0, 0, "", "", false, false},
        {128, 1, "<rect width=\"4\" height=\"3\" fill=\"#fff\" fill-opacity=\".004\"/>",
         "<path stroke=\"#000\" stroke-opacity=\".502\" d=", true, true},
        {254, 255, "<rect width=\"4\" height=\"3\" fill=\"#fff\"/>",
         "<path stroke=\"#000\" stroke-opacity=\".997\" d=", true, true},
    };
    const std::string opaqueEps = MakeEps(grid, {40, 0, 0x00FFFFFF});
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Dark) + "/" + std::to_string(c.Light));
        TVectorPicture picture{40, 0, 0x00FFFFFF};
        picture.ColorAlpha = c.Dark;
        picture.BackgroundAlpha = c.Light;
        const std::string svg = MakeSvg(grid, picture);
        EXPECT_EQ(svg.find("<rect") != std::string::npos, *c.Rect != 0) << svg;
        if (*c.Rect) EXPECT_NE(svg.find(c.Rect), std::string::npos) << svg;
        EXPECT_EQ(svg.find("<path") != std::string::npos, *c.Path != 0) << svg;
        if (*c.Path) {
            EXPECT_NE(svg.find(c.Path), std::string::npos) << svg;
            ExpectRunsOfGrid(ReadPath(Attribute(svg, "path", "d")), grid);
        }
        const std::string eps = MakeEps(grid, picture);
        EXPECT_EQ(eps.find("0 0 4 3 rectfill") != std::string::npos, c.EpsBackground) << eps;
        EXPECT_EQ(ReadEpsRuns(eps).empty(), !c.EpsRuns) << eps;
        if (c.EpsBackground && c.EpsRuns) EXPECT_EQ(eps, opaqueEps) << "PostScript draws partial alpha opaque";
    }
}

TEST(VectorFormat, ModuleUnitsLeaveOutWidthAndHeight) {
    TVectorPicture picture{40, 0x00336699, 0x00F0E0D0};
    const std::string sized = MakeSvg(Fixture(), picture);
    picture.ModuleUnits = true;
    const std::string free = MakeSvg(Fixture(), picture);
    EXPECT_EQ(Attribute(free, "svg", "width"), "(missing)");
    EXPECT_EQ(Attribute(free, "svg", "height"), "(missing)");
    EXPECT_EQ(Attribute(free, "svg", "viewBox"), "0 0 4 3");
    std::string expected = sized;
    expected.erase(expected.find(" width=\"40\" height=\"40\""), 23);
    EXPECT_EQ(free, expected) << "nothing else changes";
    EXPECT_EQ(MakeEps(Fixture(), picture), MakeEps(Fixture(), {40, 0x00336699, 0x00F0E0D0})) << "EPS has its box";
}

TEST(VectorFormat, ErrorsAreThoseOfTheRasterPicturesAndNothingIsWritten) {
    // What the PNG says for a text that gives no modules.
    TQCodeGenerator generator;
    generator.SetData(u"");
    generator.SetEncoding(4);
    std::string pngMessage;
    try {
        TMemoryStream sink;
        TStreamDestination destination(sink);
        generator.SavePNG(destination);
    } catch (const Varno::Common::EArgumentError& error) {
        pngMessage = error.what();
    }
    ASSERT_FALSE(pngMessage.empty());
    const TModuleGrid empty = generator.GetMatrix();
    ASSERT_EQ(empty.Rows, 0);

    const TModuleGrid hello = Symbol(u"HELLO WORLD", 4);
    const std::tuple<TModuleGrid, int32_t, std::string> cases[] = {
        {empty, 200, pngMessage},
        {Grid(0, 0, {}), 200, pngMessage},
        {hello, 0, "Picture size 0 is out of range: it must be 1 to 26754 pixels."},
        {hello, -3, "Picture size -3 is out of range: it must be 1 to 26754 pixels."},
        {hello, 26755, "Picture size 26755 is out of range: it must be 1 to 26754 pixels."},
        {empty, 0, "Picture size 0 is out of range: it must be 1 to 26754 pixels."},
        {Grid(2, 2, {1, 0, 1}), 20, "The module grid holds 3 cells, not 2 x 2."},
    };
    for (const auto& [grid, size, message] : cases) {
        SCOPED_TRACE(message);
        for (const bool svg : {true, false}) {
            TMemoryStream stream;
            EXPECT_TRUE(TesseraTest::Throws<Varno::Common::EArgumentError>(
                [&] {
                    (svg ? WriteSvg : WriteEps)(grid, {size, 0, 0x00FFFFFF}, stream);
                },
                message));
            EXPECT_EQ(stream.GetSize(), 0);
        }
    }
    // The largest size is accepted.
    EXPECT_NO_THROW(MakeSvg(hello, {26754, 0, 0x00FFFFFF}));
    EXPECT_NE(MakeEps(hello, {26754, 0, 0x00FFFFFF}).find("%%BoundingBox: 0 0 26754 26754\n"), std::string::npos);
}

TEST(VectorFormat, AWholePictureGoesToTheStreamInOneWrite) {
    const TModuleGrid grid = Symbol(std::u16string(2900, u'x'), 4);
    for (const bool svg : {true, false}) {
        TCountingStream stream;
        // The symbol is large on purpose: a writer that flushed its text in blocks would show more
        // than one write here.
        const TVectorPicture picture{800, 0x00112233, 0x00FFFFFF};
        (svg ? WriteSvg : WriteEps)(grid, picture, stream);
        EXPECT_EQ(stream.Writes, 1);
        // The stream must receive the same bytes as the string function returns, without a byte
        // order mark or a terminator.
        EXPECT_EQ(Text(stream), (svg ? MakeSvg : MakeEps)(grid, picture));
        EXPECT_EQ(Text(stream).find('\r'), std::string::npos);
    }
}
