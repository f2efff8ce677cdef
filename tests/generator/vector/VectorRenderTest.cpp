// The vector pictures as other programs see them: xmllint parses the SVG and
// answers queries on its structure, rsvg-convert and Ghostscript render the
// two formats, and every rendering shows the symbol's modules in the colours
// of the PNG of the same settings and decodes with zbar. A test skips only
// when its tool is missing.

#include <gtest/gtest.h>

#include <filesystem>

#include "PictureCheck.h"
#include "VectorRender.h"
#include "foundation/streams/MemoryStream.h"
#include "generator/QCodeGenerator.h"
#include "generator/vector/VectorPicture.h"

using namespace QRCodeGenerator;
using TesseraTest::TRendering;

namespace {

#define SKIP_WITHOUT(tool)                                                                                             \
    do {                                                                                                               \
        if (!TesseraTest::HasTool(tool)) GTEST_SKIP() << tool " is not installed";                                     \
    } while (false)

struct TCase {
    const char* Name;
    std::u16string Text;
    int32_t QuietZone;
    int32_t Size;
    int32_t Color;
    int32_t BackgroundColor;
    bool Decodes; // false where zbar is not expected to read it (no contrast, light on dark)
};

// Versions 1 to 17; sizes that are and are not multiples of the module count
// (at least two pixels a module, so that each module's centre pixel is its
// own in every mapping); colours with a system colour's flag and top bytes.
const TCase kCases[] = {
    {"HELLO WORLD", u"HELLO WORLD", 4, 200, 0x00000000, 0x00FFFFFF, true},
    {"quiet zone 1, exact multiple", u"HELLO WORLD", 1, 115, 0x00000000, 0x00FFFFFF, true},
    {"quiet zone 0", u"0123456789012345", 0, 84, 0x00000000, 0x00FFFFFF, false},
    {"version 3, colours", u"https://example.org/path?id=12345678&x=abc", 2, 123, 0x00402010, 0x00E0F0FF, true},
    {"version 7, system colour flag", std::u16string(120, u'k'), 4, 300, static_cast<int32_t>(0x80000005u), 0x12FFFFFF,
     true},
    {"version 17, large", std::u16string(600, u'q'), 3, 270, 0x00000080, 0x00FFFFFF, true},
    {"colour equals background", u"HELLO WORLD", 4, 100, 0x00336699, 0x00336699, false},
    {"light on dark", u"HELLO WORLD", 4, 100, 0x00FFFFFF, 0x00000000, false},
};

// The case's name in gtest's messages instead of its bytes.
void PrintTo(const TCase& c, std::ostream* out) { *out << c.Name; }

struct TSaved {
    TModuleGrid Grid;
    TesseraTest::TPicture Png;
    TVectorPicture Picture;
};

TSaved Save(const TCase& c) {
    TQCodeGenerator generator;
    generator.SetData(c.Text);
    generator.SetQuietZone(c.QuietZone);
    generator.SetSize(c.Size);
    generator.SetColor(c.Color);
    generator.SetBackgroundColor(c.BackgroundColor);
    Varno::Common::Streams::TMemoryStream stream;
    TStreamDestination destination(stream);
    generator.SavePNG(destination);
    const auto* bytes = static_cast<const uint8_t*>(stream.GetMemory());
    return {generator.GetMatrix(),
            TesseraTest::ReadPng(std::vector<uint8_t>(bytes, bytes + stream.GetSize())),
            {c.Size, c.Color, c.BackgroundColor}};
}

uint32_t Rgb(int32_t color) { return static_cast<uint32_t>(color) & 0x00FFFFFFu; }

// Each module's centre pixel shows the module's colour and the PNG's pixel there.
void ExpectModules(const TRendering& rendering, const TSaved& saved, int32_t scale) {
    const TModuleGrid& grid = saved.Grid;
    ASSERT_EQ(rendering.Width, saved.Picture.Size * scale);
    ASSERT_EQ(rendering.Height, saved.Picture.Size * scale);
    int wrong = 0;
    for (int32_t row = 0; row < grid.Rows; ++row) {
        for (int32_t column = 0; column < grid.Columns; ++column) {
            const int64_t size = saved.Picture.Size;
            const auto x = static_cast<int32_t>((2 * column + 1) * size / (2 * grid.Columns));
            const auto y = static_cast<int32_t>((2 * row + 1) * size / (2 * grid.Rows));
            const uint32_t expected =
                Rgb(grid.IsBlack(row, column) ? saved.Picture.Color : saved.Picture.BackgroundColor);
            const uint32_t seen = rendering.At(x * scale + scale / 2, y * scale + scale / 2);
            if ((seen != expected || saved.Png.At(x, y) != expected) && ++wrong <= 5)
                ADD_FAILURE() << "module " << column << "," << row << ": rendered " << std::hex << seen << ", PNG "
                              << saved.Png.At(x, y) << ", expected " << expected;
        }
    }
    EXPECT_EQ(wrong, 0);
}

std::string Utf8(const std::u16string& text) { return std::string(text.begin(), text.end()); } // ASCII texts

class VectorRender : public ::testing::TestWithParam<TCase> {};

} // namespace

INSTANTIATE_TEST_SUITE_P(Cases, VectorRender, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.Name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

TEST_P(VectorRender, SvgRenderedByRsvgShowsTheModulesAndDecodes) {
    SKIP_WITHOUT("rsvg-convert");
    const TSaved saved = Save(GetParam());
    TesseraTest::TToolFolder folder;
    const TRendering rendering = folder.RenderSvg(MakeSvg(saved.Grid, saved.Picture));
    ExpectModules(rendering, saved, 1);
    if (GetParam().Decodes) {
        EXPECT_EQ(TesseraTest::DecodeRendering(rendering), std::vector<std::string>{Utf8(GetParam().Text)});
    }
}

TEST_P(VectorRender, EpsRenderedByGhostscriptShowsTheModulesAndDecodes) {
    SKIP_WITHOUT("gs");
    const TSaved saved = Save(GetParam());
    TesseraTest::TToolFolder folder;
    // 72 dpi: one pixel a point; 144 dpi: the same picture scaled by two.
    for (const int32_t scale : {1, 2}) {
        SCOPED_TRACE(scale * 72);
        const TRendering rendering = folder.RenderEps(MakeEps(saved.Grid, saved.Picture), 72 * scale);
        ExpectModules(rendering, saved, scale);
        if (GetParam().Decodes) {
            EXPECT_EQ(TesseraTest::DecodeRendering(rendering), std::vector<std::string>{Utf8(GetParam().Text)});
        }
    }
}

TEST_P(VectorRender, SvgIsWellFormedWithTheViewBoxAndOnePath) {
    SKIP_WITHOUT("xmllint");
    const TSaved saved = Save(GetParam());
    const std::string svg = MakeSvg(saved.Grid, saved.Picture);
    TesseraTest::TToolFolder folder;
    folder.Write("well-formed.svg", svg);
    std::string output;
    EXPECT_EQ(folder.Run("xmllint --noout well-formed.svg 2>&1", output), 0) << output;
    EXPECT_EQ(output, "");

    const std::string modules = std::to_string(saved.Grid.Columns);
    const std::string size = std::to_string(saved.Picture.Size);
    const std::pair<const char*, std::string> queries[] = {
        {"name(/*)", "svg"},
        {"namespace-uri(/*)", "http://www.w3.org/2000/svg"},
        {"string(/*/@version)", ""},
        {"string(/*/@width)", size},
        {"string(/*/@height)", size},
        {"string(/*/@viewBox)", "0 0 " + modules + " " + modules},
        {"count(/*/*)", "2"},
        {"count(//*[local-name()=\"path\"])", "1"},
        {"local-name(/*/*[1])", "rect"},
        {"concat(/*/*[1]/@x, \"|\", /*/*[1]/@y, \"|\", /*/*[1]/@width, \"|\", /*/*[1]/@height)",
         "||" + modules + "|" + modules},
        {"local-name(/*/*[2])", "path"},
    };
    for (const auto& [query, expected] : queries) {
        SCOPED_TRACE(query);
        std::string answer = folder.XPath(svg, query);
        while (!answer.empty() && answer.back() == '\n') answer.pop_back();
        EXPECT_EQ(answer, expected);
    }
}

// Debian's copy of the W3C's SVG 1.1 DTD (w3c-sgml-lib); read without the network.
TEST_P(VectorRender, SvgIsValidAgainstTheSvg11Dtd) {
    SKIP_WITHOUT("xmllint");
    const std::string dtd = "/usr/share/xml/w3c-sgml-lib/schema/dtd/REC-SVG11-20110816/svg11.dtd";
    if (!std::filesystem::exists(dtd)) GTEST_SKIP() << dtd << " is not installed (w3c-sgml-lib)";
    const TSaved saved = Save(GetParam());
    TesseraTest::TToolFolder folder;
    folder.Write("valid.svg", MakeSvg(saved.Grid, saved.Picture));
    std::string output;
    EXPECT_EQ(folder.Run("xmllint --noout --nonet --dtdvalid " + dtd + " valid.svg 2>&1", output), 0) << output;
    EXPECT_EQ(output, "");
}

// Where the size is a multiple of the module count, every pixel is decided:
// both renderings equal the PNG pixel for pixel.
TEST(VectorRenderExact, AtAMultipleOfTheModuleCountBothRenderingsAreThePng) {
    SKIP_WITHOUT("rsvg-convert");
    SKIP_WITHOUT("gs");
    const TCase cases[] = {
        {"version 1", u"HELLO WORLD", 4, 29 * 5, 0x00102030, 0x00F0F0F0, true},
        {"version 5", std::u16string(100, u'a'), 1, 39 * 3, 0x00000000, 0x00FFFFFF, true},
    };
    TesseraTest::TToolFolder folder;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TSaved saved = Save(c);
        ASSERT_EQ(c.Size % saved.Grid.Columns, 0);
        EXPECT_EQ(folder.RenderSvg(MakeSvg(saved.Grid, saved.Picture)).Rgb, saved.Png.Rgb);
        EXPECT_EQ(folder.RenderEps(MakeEps(saved.Grid, saved.Picture), 72).Rgb, saved.Png.Rgb);
    }
}
