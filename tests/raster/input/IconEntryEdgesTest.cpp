// Icon entries at the edges of their layout: shorter than the info header
// they must start with, and 32-bit entries written without their mask.

#include <gtest/gtest.h>

#include "InputChecks.h"
#include "InputFixtures.h"
#include "raster/Raster.h"
#include "raster/decoding/PictureLimits.h"

using namespace Varno::Common::Raster;
using namespace Testing;

namespace {

// An icon of one entry whose data is the given bytes, ending the file: the
// loader's buffer (a copy of exactly these bytes) ends where the entry does.
TBytes IconOfEntry(const TBytes& entry) {
    const auto size = static_cast<uint8_t>(entry.size());
    TBytes icon = {0, 0, 1, 0, 1, 0};                                                     // an icon of one entry
    const TBytes directory = {32, 32, 0, 0, 1, 0, 32, 0, size, 0, 0, 0, 6 + 16, 0, 0, 0}; // 32 x 32, 32 bits, at 22
    icon.insert(icon.end(), directory.begin(), directory.end());
    icon.insert(icon.end(), entry.begin(), entry.end());
    return icon;
}

// The start of a 40-byte info header of a 32 x 32, 32-bit entry.
TBytes InfoHeader(size_t bytes) {
    TBytes header = BuildIcon({{32, 32, 32, 32, 32, {}, TBytes(32 * 32 * 4, 0), TBytes(32 * 4, 0), {}}});
    header.erase(header.begin(), header.begin() + 6 + 16);
    header.resize(bytes);
    return header;
}

std::string Failure(const TBytes& file) {
    TRaster raster;
    try {
        Load(raster, file);
    } catch (const EInvalidGraphic& error) {
        EXPECT_FALSE(raster.HasImage());
        return error.Message();
    }
    return "(loaded)";
}

// A 32 x 32 entry of 32 bits: colour rows (bottom row first) with the given alpha, no mask.
TIconImage MasklessEntry(const TPicture& picture, const std::vector<uint8_t>& alpha) {
    TIconImage image{32, 32, 32, 32, 32, {}, {}, {}, {}};
    for (int32_t y = 31; y >= 0; --y)
        for (int32_t x = 0; x < 32; ++x) {
            const uint8_t* p = picture.At(x, y);
            image.ColorRows.insert(image.ColorRows.end(), {p[0], p[1], p[2], alpha[static_cast<size_t>(y) * 32 + x]});
        }
    return image;
}

} // namespace

TEST(IconEntryEdges, AnEntryShorterThanItsInfoHeaderIsRefusedWithoutReadingPastIt) {
    for (size_t size : {0, 1, 4, 7, 8, 20, 39}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(Failure(IconOfEntry(InfoHeader(size))), "Invalid icon file: the image data of entry 0 holds " +
                                                              std::to_string(size) +
                                                              " bytes, less than an info header of 40.");
    }
    // Twelve bytes that start like a PNG are read as one, and end early.
    const TBytes png = EncodePng(DistinctPicture(2, 2, 1));
    EXPECT_EQ(Failure(IconOfEntry(TBytes(png.begin(), png.begin() + 12))).rfind("Invalid PNG file: ", 0), 0u);
}

TEST(IconEntryEdges, A32BitEntryWithoutAMaskTakesItsOpacityFromItsAlphaBytes) {
    const TPicture picture = DistinctPicture(32, 32, 21);
    std::vector<uint8_t> varied(32 * 32);
    for (size_t i = 0; i < varied.size(); ++i) varied[i] = static_cast<uint8_t>(i * 13 % 256);
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Alpha;
        std::vector<uint8_t> Opacity;
    } cases[] = {
        {"alpha in use", varied, varied},
        {"alpha all 0: not in use, opaque", std::vector<uint8_t>(32 * 32, 0), std::vector<uint8_t>(32 * 32, 255)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TBytes icon = BuildIcon({MasklessEntry(picture, c.Alpha)});
        ASSERT_EQ(icon.size(), 6u + 16 + 4136); // the entry's data: header and colour rows only
        TRaster raster;
        Load(raster, icon);
        ExpectPaneIs(raster, rpRGB, picture);
        TPicture opacity{32, 32, {}, {}};
        for (uint8_t a : c.Opacity) opacity.Bgr.insert(opacity.Bgr.end(), {a, a, a});
        ExpectPaneIs(raster, rpAlpha, opacity);
    }
}

TEST(IconEntryEdges, EntriesShortInTheirColourDataAreStillRefused) {
    const TPicture picture = DistinctPicture(32, 32, 22);
    TIconImage shortColour = MasklessEntry(picture, std::vector<uint8_t>(32 * 32, 255));
    shortColour.ColorRows.pop_back();
    TIconImage noMask24 = IconImage24(picture, std::vector<bool>(32 * 32, false));
    noMask24.MaskRows.clear();
    struct TCase {
        const char* Name;
        TIconImage Entry;
        const char* Message;
    } cases[] = {
        {"32 bits, one byte short", shortColour,
         "Invalid icon file: the image data holds 4135 bytes; its 32 x 32 pixels need 4264."},
        {"24 bits without a mask", noMask24,
         "Invalid icon file: the image data holds 3112 bytes; its 32 x 32 pixels need 3240."},
    };
    for (const TCase& c : cases) EXPECT_EQ(Failure(BuildIcon({c.Entry})), c.Message) << c.Name;
}
