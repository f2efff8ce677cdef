// SaveBitmap / SavePNG: the pictures themselves, read back with libpng and
// decoded with zbar.

#include <gtest/gtest.h>

#include <set>

#include "PictureCheck.h"
#include "foundation/streams/MemoryStream.h"
#include "generator/QCodeGenerator.h"
#include "generator/QRCodeRaster.h"

using namespace QRCodeGenerator;
using TesseraTest::TPicture;
using Varno::Common::Streams::TMemoryStream;

namespace {

// Copies the whole stream from its first byte, whatever the current position, so it can be called
// straight after a save.
std::vector<uint8_t> Bytes(TMemoryStream& stream) {
    const auto* memory = static_cast<const uint8_t*>(stream.GetMemory());
    return std::vector<uint8_t>(memory, memory + stream.GetSize());
}

std::vector<uint8_t> SavePng(const TQCodeGenerator& generator) {
    TMemoryStream stream;
    TStreamDestination destination(stream);
    generator.SavePNG(destination);
    return Bytes(stream);
}

std::vector<uint8_t> SaveBmp(const TQCodeGenerator& generator) {
    TMemoryStream stream;
    TStreamDestination destination(stream);
    generator.SaveBitmap(destination);
    return Bytes(stream);
}

TQCodeGenerator Hello(int32_t size) {
    TQCodeGenerator generator;
    generator.SetData(u"HELLO WORLD");
    generator.SetSize(size);
    return generator;
}

// The top byte is cast before the shift because a uint8_t is promoted to int, where shifting by 24
// could reach the sign bit. The caller makes sure that four bytes exist at the offset.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

} // namespace

TEST(GeneratorPicture, DefaultBitmapIsTheBmpOf120054Bytes) {
    const std::vector<uint8_t> bmp = SaveBmp(Hello(200));
    // 14 bytes of file header, 40 of info header and 200 rows of 200 * 3 = 600 bytes. 600 is a
    // multiple of 4, so the rows need no padding.
    ASSERT_EQ(bmp.size(), 120054u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(Le32(bmp, 2), 120054u);
    // Offsets 18 and 22 hold width and height, offset 34 the size of the pixel data. A positive
    // height means that the rows are stored bottom-up.
    EXPECT_EQ(Le32(bmp, 18), 200u);
    EXPECT_EQ(Le32(bmp, 22), 200u);
    EXPECT_EQ(Le32(bmp, 34), 120000u);
    const TPicture picture = TesseraTest::ReadBmp(bmp);
    EXPECT_EQ(TesseraTest::DecodeQr(picture), std::vector<std::string>{"HELLO WORLD"});
}

TEST(GeneratorPicture, PngAndBmpShowTheSamePixels) {
    const TQCodeGenerator generator = Hello(200);
    const TPicture png = TesseraTest::ReadPng(SavePng(generator));
    EXPECT_EQ(png.Width, 200);
    EXPECT_EQ(png.Height, 200);
    // Colour type 2 is plain RGB, without a palette or alpha channel.
    EXPECT_EQ(png.ColorType, 2);
    EXPECT_EQ(png.BitDepth, 8);
    EXPECT_EQ(png.Rgb, TesseraTest::ReadBmp(SaveBmp(generator)).Rgb);
}

// Every picture size class: equal to the module count, multiples, non-multiples, large.
class GeneratorPictureSizes : public ::testing::TestWithParam<int32_t> {};

TEST_P(GeneratorPictureSizes, EveryPixelShowsItsModuleAndTheSymbolDecodes) {
    const int32_t size = GetParam();
    TQCodeGenerator generator = Hello(size);
    // All three bytes differ in each colour, so a swap of red and blue would be noticed.
    generator.SetColor(0x00402010);
    generator.SetBackgroundColor(0x00E0F0FF);
    const TModuleGrid grid = generator.GetMatrix();
    const TPicture picture = TesseraTest::ReadPng(SavePng(generator));
    ASSERT_EQ(picture.Width, size);
    ASSERT_EQ(picture.Height, size);
    std::set<uint32_t> colours;
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            // The module under a pixel is the rounded-down share of the side. With 29 rows on 200
            // pixels, y = 6 gives 174 / 200 = 0 and y = 7 gives 203 / 200 = 1, so the first module
            // is 7 pixels high.
            const int32_t row = static_cast<int32_t>(static_cast<int64_t>(y) * grid.Rows / size);
            const int32_t column = static_cast<int32_t>(static_cast<int64_t>(x) * grid.Columns / size);
            const uint32_t expected = grid.IsBlack(row, column) ? 0x00402010u : 0x00E0F0FFu;
            ASSERT_EQ(picture.At(x, y), expected) << "pixel " << x << "," << y;
            colours.insert(picture.At(x, y));
        }
    // Exactly the two colours set: nothing is blended at module edges.
    EXPECT_EQ(colours.size(), 2u);
    EXPECT_EQ(picture.At(0, 0), 0x00E0F0FFu); // quiet zone in the corner
    // Decoding is asked for from two pixels per module upwards (58 = 2 * 29). At 29 only the pixel
    // comparison applies.
    if (size >= 58) {
        EXPECT_EQ(TesseraTest::DecodeQr(picture), std::vector<std::string>{"HELLO WORLD"});
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, GeneratorPictureSizes, ::testing::Values(29, 58, 87, 200, 211, 1000));

TEST(GeneratorPicture, SmallerThanTheModuleCountIsStillWrittenWithDarkWinning) {
    const TQCodeGenerator generator = Hello(10);
    const TModuleGrid grid = generator.GetMatrix();
    const TPicture picture = TesseraTest::ReadPng(SavePng(generator));
    ASSERT_EQ(picture.Width, 10);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x) {
            // Several modules fall on one pixel: r * 10 / 29 is 0 for rows 0 to 2 and 1 from row 3
            // on. One dark module among them is enough to make the pixel black, which keeps thin
            // dark parts from vanishing.
            bool anyDark = false;
            for (int32_t r = 0; r < 29; ++r)
                for (int32_t c = 0; c < 29; ++c)
                    if (r * 10 / 29 == y && c * 10 / 29 == x) anyDark = anyDark || grid.IsBlack(r, c);
            EXPECT_EQ(picture.At(x, y), anyDark ? 0u : 0x00FFFFFFu) << x << "," << y;
        }
}

TEST(GeneratorPicture, ColoursAreStoredAsRawBytes) {
    TQCodeGenerator generator = Hello(29);
    generator.SetColor(0x000000FF); // red
    const std::vector<uint8_t> bmp = SaveBmp(generator);
    // Row 4 from the top holds the finder's corner at column 4: bytes blue, green, red.
    const size_t stride = 88;
    // Rows are stored bottom-up, so row 4 from the top is row 24 in memory, at 54 + 88 * 24 =
    // 2166.
    const uint8_t* row4 = bmp.data() + 54 + stride * (29 - 1 - 4);
    EXPECT_EQ(row4[3 * 4], 0x00);
    EXPECT_EQ(row4[3 * 4 + 1], 0x00);
    EXPECT_EQ(row4[3 * 4 + 2], 0xFF);
    EXPECT_EQ(row4[0], 0xFF);  // quiet zone: white
    EXPECT_EQ(row4[87], 0x00); // row padding
    const TPicture png = TesseraTest::ReadPng(SavePng(generator));
    // PNG rows run top-down without padding, so the pixel in row 4, column 4 starts at (4 * 29 +
    // 4) * 3 = 360.
    EXPECT_EQ(png.Rgb[(4 * 29 + 4) * 3], 0xFF); // PNG samples are red, green, blue
    EXPECT_EQ(png.Rgb[(4 * 29 + 4) * 3 + 2], 0x00);
}

TEST(GeneratorPicture, TextsOfEveryEncodingDecodeToTheirBytes) {
    struct TCase {
        std::u16string Data;
        uint32_t Encoding;
        // Raw bytes, not text: one byte per character for encoding 3, UTF-8 for 4, and UTF-8 after
        // a byte order mark for 5. Literals are split where an "e" follows a hex escape, because
        // the escape would otherwise take the letter in as another digit.
        std::string Decoded;
    } const cases[] = {
        {u"0123456789012345", 1, "0123456789012345"},
        {u"HTTPS://EXAMPLE.COM/$%*+-./:", 2, "HTTPS://EXAMPLE.COM/$%*+-./:"},
        {u"Gr\u00FC\u00DFe", 3,
         "Gr\xFC\xDF"
         "e"},
        {u"Gr\u00FC\u00DFe \u20AC", 4,
         "Gr\xC3\xBC\xC3\x9F"
         "e \xE2\x82\xAC"},
        {u"\u20AC", 5, "\xEF\xBB\xBF\xE2\x82\xAC"},
        {u"mixed Case 123", 0, "mixed Case 123"},
    };
    for (const TCase& c : cases) {
        TQCodeGenerator generator;
        generator.SetEncoding(c.Encoding);
        generator.SetData(c.Data);
        EXPECT_EQ(TesseraTest::DecodeQr(TesseraTest::ReadPng(SavePng(generator))), std::vector<std::string>{c.Decoded})
            << "encoding " << c.Encoding;
    }
}

TEST(GeneratorPicture, StreamDestinationIsWrittenAtItsPositionAndNotTruncated) {
    TMemoryStream stream;
    // Longer than the position plus the picture (100 + 120054), so filler remains on both sides to
    // show what the save left alone.
    const std::vector<uint8_t> filler(200000, 0xAB);
    stream.WriteBuffer(filler.data(), static_cast<int64_t>(filler.size()));
    stream.SetPosition(100);
    TStreamDestination destination(stream);
    const TQCodeGenerator generator = Hello(200);
    generator.SaveBitmap(destination);
    const std::vector<uint8_t> all = Bytes(stream);
    ASSERT_EQ(all.size(), filler.size());
    // The position is left just behind the picture, so a caller can go on writing from there.
    EXPECT_EQ(stream.GetPosition(), 100 + 120054);
    EXPECT_EQ(std::vector<uint8_t>(all.begin() + 100, all.begin() + 100 + 120054), SaveBmp(generator));
    // The bytes directly before and after the picture are the ones an offset error would hit
    // first.
    EXPECT_EQ(all[99], 0xAB);
    EXPECT_EQ(all[100 + 120054], 0xAB);
}

TEST(GeneratorPicture, RasterAfterGenerateHoldsOnlyTheColourPane) {
    TQRCodeRaster raster;
    raster.Generate(0, 0x00ABCDEF, 0, 200, 4, u"HELLO WORLD");
    EXPECT_EQ(raster.GetWidth(), 200);
    EXPECT_EQ(raster.GetHeight(), 200);
    EXPECT_FALSE(raster.HasAlpha());
    // The background, passed as the second argument, comes back as the transparent colour although
    // the raster has no alpha.
    EXPECT_EQ(raster.GetTransparentColor(), 0x00ABCDEF);
    using namespace Varno::Common::Raster;
    // Every pane listed here must be absent. Only the RGB pane, checked next, may hold memory.
    for (TRasterPane pane : {rpR, rpG, rpB, rpAlphaBetha, rpAlpha, rpBetha, rpHLS, rpH, rpL, rpS})
        EXPECT_EQ(raster.GetPane(pane), nullptr) << pane;
    ASSERT_NE(raster.GetPane(rpRGB), nullptr);
    const int32_t width = raster.GetPane(rpRGB)->BitmapInfoHeader.biWidth; // a packed field: copy, not bind
    EXPECT_EQ(width, 200);
}
