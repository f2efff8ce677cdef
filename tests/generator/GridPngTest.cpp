// SavePNG writes from the module grid, without a pane; the raster's own PNG
// writer (SavePNGImageToStream on the pane of Generate) stays for every other
// raster. Both must give the same picture: for a table of texts, sizes (1,
// below the module count, equal, multiples and not), quiet zones and colours,
// the two files inflate to the same filtered image data (zlib checks each
// Adler-32), their IDAT chunks are 65,535 bytes but the last, and libpng reads
// both to the pane's pixels.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PictureCheck.h"
#include "PngChunks.h"
#include "foundation/streams/MemoryStream.h"
#include "generator/QCodeGenerator.h"
#include "generator/QRCodeRaster.h"

using namespace QRCodeGenerator;
using Varno::Common::Raster::rpRGB;
using Varno::Common::Streams::TMemoryStream;

namespace {

struct TCase {
    const char* Name;
    std::u16string Text;
    int32_t QuietZone;
    int32_t Size;
    int32_t Color;
    int32_t BackgroundColor;
};
void PrintTo(const TCase& c, std::ostream* os) { *os << c.Name; }

const std::u16string kHello = u"HELLO WORLD";
// 400 letters: version 14, 73 modules and a quiet zone.
const std::u16string kLong(400, u'q');

const TCase kCases[] = {
    {"size_1", kHello, 4, 1, 0, 0xFFFFFF},
    {"size_below_the_modules", kHello, 4, 10, 0, 0xFFFFFF},
    {"size_equal_to_the_modules", kHello, 4, 29, 0, 0xFFFFFF},
    {"size_a_multiple", kHello, 4, 58, 0, 0xFFFFFF},
    {"size_200_not_a_multiple", kHello, 4, 200, 0, 0xFFFFFF},
    {"size_prime", kHello, 4, 211, 0, 0xFFFFFF},
    {"quiet_zone_0", kHello, 0, 200, 0, 0xFFFFFF},
    {"quiet_zone_1", kHello, 1, 93, 0, 0xFFFFFF},
    {"quiet_zone_10", kHello, 10, 300, 0, 0xFFFFFF},
    {"red_on_white", kHello, 4, 120, 0x0000FF, 0xFFFFFF},
    {"light_on_dark", kHello, 4, 120, 0xFFFFFF, 0x202020},
    {"one_channel_apart", kHello, 4, 150, 0x010000, 0x000000},
    {"colour_equals_background", kHello, 4, 100, 0x123456, 0x123456},
    {"top_byte_ignored", kHello, 4, 100, int32_t(0x80112233), int32_t(0xFF445566)},
    {"version_14_below_the_modules", kLong, 4, 50, 0, 0xFFFFFF},
    {"version_14_large", kLong, 4, 1500, 0x00AA00, 0xFFFFFF},
    // 2,500 px: image data past several IDAT chunks, rows of 7,501 bytes.
    {"large_not_a_multiple", kHello, 4, 2500, 0, 0xFFFFFF},
};

std::vector<uint8_t> Bytes(TMemoryStream& stream) {
    const auto* memory = static_cast<const uint8_t*>(stream.GetMemory());
    return {memory, memory + stream.GetSize()};
}

class GridPng : public testing::TestWithParam<TCase> {};

TEST_P(GridPng, ShowsThePanesPixelsAndCarriesTheRastersImageData) {
    const TCase& c = GetParam();
    TQCodeGenerator generator;
    generator.SetData(c.Text);
    generator.SetQuietZone(c.QuietZone);
    generator.SetSize(c.Size);
    generator.SetColor(c.Color);
    generator.SetBackgroundColor(c.BackgroundColor);
    TMemoryStream ours;
    TStreamDestination destination(ours);
    generator.SavePNG(destination);
    const std::vector<uint8_t> file = Bytes(ours);

    TQRCodeRaster raster;
    raster.Generate(c.Color, c.BackgroundColor, generator.GetEncoding(), c.Size, c.QuietZone, c.Text);
    TMemoryStream fromPane;
    raster.SavePNGImageToStream(fromPane);
    const std::vector<uint8_t> paneFile = Bytes(fromPane);

    const std::vector<Testing::TChunk> chunks = Testing::SplitChunks(file);
    ASSERT_GE(chunks.size(), 3u);
    EXPECT_EQ(chunks.front().Data, Testing::SplitChunks(paneFile).front().Data) << "IHDR";
    for (size_t i = 1; i + 1 < chunks.size(); ++i) {
        EXPECT_EQ(chunks[i].Type, "IDAT");
        EXPECT_TRUE(chunks[i].CrcOk);
        if (i + 2 < chunks.size()) EXPECT_EQ(chunks[i].Data.size(), 65535u) << "chunk " << i;
    }
    EXPECT_EQ(chunks.back().Type, "IEND");
    EXPECT_EQ(Testing::InflateImageData(chunks), Testing::InflateImageData(Testing::SplitChunks(paneFile)));

    const TesseraTest::TPicture picture = TesseraTest::ReadPng(file);
    ASSERT_EQ(picture.Width, c.Size);
    ASSERT_EQ(picture.Height, c.Size);
    EXPECT_EQ(picture.Rgb, TesseraTest::ReadPng(paneFile).Rgb);
    for (int32_t y = 0; y < c.Size; ++y) {
        const uint8_t* row = raster.PaneRow(rpRGB, y);
        for (int32_t x = 0; x < c.Size; ++x) {
            const uint8_t* bgr = row + 3 * size_t(x);
            const uint32_t expected = bgr[2] | bgr[1] << 8 | uint32_t(bgr[0]) << 16;
            ASSERT_EQ(picture.At(x, y), expected) << "pixel " << x << ", " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, GridPng, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TCase>& info) { return std::string(info.param.Name); });

TEST(GridPng, TheLargeCaseSpansSeveralChunks) {
    // The chunk checks above mean something only where a file has several IDAT chunks.
    TQCodeGenerator generator;
    generator.SetData(u"https://example.com/" + std::u16string(20, u'x'));
    generator.SetSize(2500);
    TMemoryStream stream;
    TStreamDestination destination(stream);
    generator.SavePNG(destination);
    EXPECT_GT(Testing::SplitChunks(Bytes(stream)).size(), 3u);
}

} // namespace
