/*
 * Checks the icon reader on icons that BuildIcon assembles in memory, so the expected pixels come
 * from the same picture and mask that went into the bytes. Most tests pass those bytes through
 * Load and compare the colour and alpha panes pixel by pixel; one calls LoadIconFromStream
 * directly and one also asks ChooseIconEntry without a file. Unusable input has two outcomes here:
 * a wrong type or an oversized directory sends a message and throws nothing, while inconsistent
 * sizes and headers throw EInvalidGraphic. In both the raster must end without an image.
 */
#include <gtest/gtest.h>

#include "InputChecks.h"
#include "DebugMessageCapture.h"
#include "InputFixtures.h"
#include "foundation/streams/MemoryStream.h"
#include "raster/Raster.h"
#include "raster/input/IconReader.h"
#include "raster/decoding/PictureLimits.h"

using namespace Varno::Common;
using namespace Varno::Common::Raster;
using namespace Testing;

namespace {

// True means transparent. The pattern moves from row to row, so a flipped or misaligned mask does
// not match: row 0 is transparent at x = 0, 5, 10 and row 1 at x = 3, 8, 13.
std::vector<bool> Mask(int32_t width, int32_t height) {
    std::vector<bool> mask(static_cast<size_t>(width) * height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) mask[static_cast<size_t>(y) * width + x] = (x + 2 * y) % 5 == 0;
    return mask;
}

// Expects fully transparent or fully opaque pixels, never values between. A failed ASSERT leaves
// only this helper, at the first wrong pixel; the calling test goes on.
void ExpectMask(const TRaster& raster, const std::vector<bool>& mask) {
    for (int32_t y = 0; y < raster.GetHeight(); ++y)
        for (int32_t x = 0; x < raster.GetWidth(); ++x) {
            const uint8_t opacity = mask[static_cast<size_t>(y) * raster.GetWidth() + x] ? 0 : 255;
            ASSERT_EQ(PixelAt(raster, rpAlpha, x, y), (TBgr{opacity, opacity, opacity})) << x << "," << y;
        }
}

// Catches EInvalidGraphic alone, so an exception of an unrelated type still fails the test. The
// text for a successful load matches none of the expected message starts.
std::string LoadFailure(const TBytes& icon) {
    TRaster raster;
    try {
        Load(raster, icon);
    } catch (const EInvalidGraphic& error) {
        EXPECT_FALSE(raster.HasImage());
        return error.Message();
    }
    return "(no error)";
}

// Overwrites four existing bytes, lowest first, and does not grow the array: at + 4 must not
// exceed its size.
void PutU32(TBytes& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace

TEST(IconReader, A24BitEntryIsUprightWithItsMask) {
    const TPicture picture = DistinctPicture(32, 32, 40);
    const std::vector<bool> mask = Mask(32, 32);
    TRaster raster;
    Load(raster, BuildIcon({IconImage24(picture, mask)}));
    ExpectPaneIs(raster, rpRGB, picture);
    ASSERT_TRUE(raster.HasAlpha());
    ExpectMask(raster, mask);
    EXPECT_EQ(raster.GetPane(rpBetha), nullptr);
}

// Rows are padded to four bytes and stored bottom row first. In the 1-bit case 0x40 gives the
// bottom indices 0 1 0 and 0xA0 the top ones 1 0 1; in the 4-bit case 0x01 0x20 gives 0 1 2. The
// 32-bit rows carry varied fourth bytes, yet the opacity expected below is the same for every
// case, because it comes from the mask.
TEST(IconReader, ColourTableAnd32BitEntriesGiveThePixels) {
    // 3 x 2, top row: palette 1 2 3, bottom row: 0 1 2.
    const std::vector<uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    const TBgr colours[4] = {{0, 0, 0}, {0, 0, 255}, {0, 255, 0}, {255, 0, 0}};
    const int top[3] = {1, 2, 3}, bottom[3] = {0, 1, 2};
    const TBytes mask = {0x40, 0, 0, 0, 0x80, 0, 0, 0}; // bottom row: x 1 transparent; top row: x 0
    struct TCase {
        const char* Name;
        uint16_t BitCount;
        std::vector<uint32_t> Palette;
        TBytes Rows;
    } cases[] = {
        {"1 bit", 1, {0x000000, 0xFF0000}, {0x40, 0, 0, 0, 0xA0, 0, 0, 0}},
        {"4 bits", 4, palette, {0x01, 0x20, 0, 0, 0x12, 0x30, 0, 0}},
        {"8 bits", 8, palette, {0, 1, 2, 0, 1, 2, 3, 0}},
        // The fourth byte of each pixel is not used.
        {"32 bits", 32, {}, {0, 0, 0, 77, 0, 0, 255, 1, 0, 255, 0, 0, 0, 0, 255, 5, 0, 255, 0, 9, 255, 0, 0, 200}},
    };
    for (const TCase& c : cases) {
        TIconImage image{3, 2, 3, 2, c.BitCount, c.Palette, c.Rows, mask, {}};
        TRaster raster;
        Load(raster, BuildIcon({image}));
        ASSERT_EQ(raster.GetWidth(), 3) << c.Name;
        ASSERT_EQ(raster.GetHeight(), 2) << c.Name;
        for (int x = 0; x < 3; ++x) {
            // The 1-bit table has two entries: black and red.
            const TBgr wantTop = c.BitCount == 1 ? colours[x == 1 ? 0 : 1] : colours[top[x]];
            const TBgr wantBottom = c.BitCount == 1 ? colours[x == 1 ? 1 : 0] : colours[bottom[x]];
            EXPECT_EQ(PixelAt(raster, rpRGB, x, 0), wantTop) << c.Name << " top " << x;
            EXPECT_EQ(PixelAt(raster, rpRGB, x, 1), wantBottom) << c.Name << " bottom " << x;
        }
        EXPECT_EQ(PixelAt(raster, rpAlpha, 0, 0).B, 0) << c.Name;
        EXPECT_EQ(PixelAt(raster, rpAlpha, 1, 0).B, 255) << c.Name;
        EXPECT_EQ(PixelAt(raster, rpAlpha, 1, 1).B, 0) << c.Name;
        EXPECT_EQ(PixelAt(raster, rpAlpha, 0, 1).B, 255) << c.Name;
    }
}

// The order matters only on ties, and not in the same way for all: of two 32 x 32 entries the
// first stays, of two 0 x 0 entries the second wins. 16 x 64 has the same area as 32 x 32 but is
// still preferred.
TEST(IconReader, TheLargestEntryIsChosenWithZeroCountingAs256) {
    struct TCase {
        const char* Name;
        std::vector<std::pair<uint8_t, uint8_t>> Sizes;
        size_t Chosen;
    } cases[] = {
        {"one entry", {{16, 16}}, 0},
        {"larger later", {{16, 16}, {48, 48}, {32, 32}}, 1},
        {"first of equals", {{32, 32}, {32, 32}}, 0},
        {"256 as 0 x 0", {{48, 48}, {0, 0}, {128, 128}}, 1},
        {"a later 256 replaces an earlier one", {{0, 0}, {0, 0}}, 1},
        {"taller only", {{32, 32}, {16, 64}}, 1},
        {"0 wide counts as 256", {{255, 16}, {0, 16}}, 1},
    };
    for (const TCase& c : cases) {
        std::vector<TIconDirEntry> entries;
        // Only the dimensions differ between the entries, so neither bit count nor data size can
        // decide the choice.
        for (auto [w, h] : c.Sizes) entries.push_back({w, h, 0, 0, 1, 24, 0, 0});
        EXPECT_EQ(ChooseIconEntry(entries), c.Chosen) << c.Name;
    }
    // Through a file: the 5 x 4 entry is decoded, not the 3 x 3 ones around it.
    const TPicture small = DistinctPicture(3, 3, 1), large = DistinctPicture(5, 4, 2);
    TRaster raster;
    Load(raster,
         BuildIcon({IconImage24(small, Mask(3, 3)), IconImage24(large, Mask(5, 4)), IconImage24(small, Mask(3, 3))}));
    ExpectPaneIs(raster, rpRGB, large);
}

// Raw data goes into the icon as it is, without info header or mask rows, so the alpha expected
// here can only come from the PNG itself.
TEST(IconReader, APngEntryIsReadAsPng) {
    const TPicture picture = DistinctPicture(6, 6, 7, true);
    TIconImage entry;
    entry.BitCount = 32;
    entry.Raw = EncodePng(picture);
    TRaster raster;
    Load(raster, BuildIcon({entry}));
    ExpectPaneIs(raster, rpRGB, picture);
    ExpectPaneIs(raster, rpAlpha, AlphaAsGrey(picture));
}

TEST(IconReader, ACursorOrAnOversizedDirectorySendsAMessageAndLoadsNothing) {
    TBytes tooMany = {0, 0, 1, 0, 0x2C, 0x01}; // 300 entries
    // The directory is present in full, so it is the count of 300 that is refused and not missing
    // data.
    tooMany.resize(6 + 300 * 16, 0);
    const TBytes cursor = BuildIcon({IconImage24(DistinctPicture(4, 4, 3), Mask(4, 4))}, 2);
    for (const TBytes* file : std::vector<const TBytes*>{&cursor, &tooMany}) {
        TRaster raster;
        // The raster starts with a size and a locked pane, so the check below also covers what it
        // held before the load.
        raster.SetSize(3, 3, false);
        raster.LockPane(rpRGB);
        // Created anew for each file and before its load, so exactly one message is expected per
        // file.
        TesseraTest::TDebugMessageCapture messages;
        EXPECT_NO_THROW(Load(raster, *file));
        EXPECT_FALSE(raster.HasImage());
        ASSERT_EQ(messages.Texts().size(), 1u);
        EXPECT_EQ(messages.Texts()[0].Kind, 2);
        EXPECT_EQ(messages.Texts()[0].Title, "");
        EXPECT_EQ(messages.Texts()[0].Text, "Icon loading error. Invalid stream format.");
    }
}

TEST(IconReader, ALyingDirectoryOrHeaderIsAnError) {
    const TBytes good = BuildIcon({IconImage24(DistinctPicture(4, 4, 3), Mask(4, 4))});
    const size_t data = 6 + 16; // where the entry's data begins
    // Each case changes one field in a fresh copy of the good icon. In the directory entry, 8 is
    // the data size and 12 its offset; in the info header, 4 is the width, 8 the height and 14 the
    // bit count. The stored height covers colour and mask rows together, which is why a height of
    // 1 is reported as 4 x 0.
    auto with = [&](size_t at, uint32_t value) {
        TBytes bytes = good;
        PutU32(bytes, at, value);
        return bytes;
    };
    struct TCase {
        const char* Name;
        TBytes File;
        const char* Start;
    } cases[] = {
        {"no entries", {0, 0, 1, 0, 0, 0}, "Invalid icon file: the directory holds no entry."},
        {"a directory cut short", TBytes(good.begin(), good.begin() + 15),
         "Invalid icon file: the directory ends early"},
        {"data past the stream", with(6 + 12, 0x10000), "Invalid icon file: the image data of entry 0"},
        {"a size past the stream", with(6 + 8, 0x7FFFFFFF), "Invalid icon file: the image data of entry 0"},
        {"a header larger than the data", with(data, 4000), "Invalid icon file: the image data has an info header"},
        {"rows beyond the data", with(data + 4, 40), "Invalid icon file: the image data holds"},
        {"a height of 1", with(data + 8, 1), "Icon picture of 4 x 0 pixels has no pixels"},
        {"a negative width", with(data + 4, 0xFFFFFFFF), "Icon picture of -1 x 4 pixels has no pixels"},
        {"2 bits per pixel",
         [&] {
             TBytes b = good;
             b[data + 14] = 2;
             return b;
         }(),
         "Invalid icon file: entries of 2 bits"},
    };
    for (const TCase& c : cases) {
        const std::string error = LoadFailure(c.File);
        // rfind from position 0 is a prefix test: the rest of the message, with its numbers, is
        // left open.
        EXPECT_EQ(error.rfind(c.Start, 0), 0u) << c.Name << ": " << error;
    }
}

TEST(IconReader, TheReaderIsCallableOnItsOwn) {
    const TPicture picture = DistinctPicture(5, 3, 9);
    TBytes bytes = {0xEE, 0xEE};
    const TBytes icon = BuildIcon({IconImage24(picture, Mask(5, 3))});
    bytes.insert(bytes.end(), icon.begin(), icon.end());
    Streams::TCustomMemoryStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
    // The directory gives the data offset as 22, which is byte 24 of this stream. A reader that
    // counted from the start of the stream would begin two bytes early.
    stream.SetPosition(2); // offsets count from here
    TRaster raster;
    raster.SetSize(8, 8, false);
    raster.LockPane(rpHLS);
    LoadIconFromStream(raster, stream);
    ExpectPaneIs(raster, rpRGB, picture);
    // The pane locked before the load must be gone, since it described the old 8 x 8 picture.
    EXPECT_EQ(raster.GetPane(rpHLS), nullptr);
}
