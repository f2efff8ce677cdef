// BMP layouts that real files use beside the common ones: run-length data
// with delta escapes, line ends and odd absolute runs, 16-bit pixels without
// bit fields (5-5-5), the 12-byte core header with 3-byte colour entries, and
// top-down rows through a colour table. Each file is a few bytes written
// here; the pixels they mean are worked out by hand from the format
// (Pillow 9.4, Debian 12's, misreads delta escapes and odd RLE4 absolute
// runs, so it cannot serve as the other decoder here).

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "DebugMessageCapture.h"
#include "InputChecks.h"
#include "InputFixtures.h"
#include "raster/Raster.h"

using namespace Varno::Common::Raster;
using namespace Testing;

namespace {

// The colour table of every case (0x00RRGGBB); index 0 is what run-length
// data leaves where it skips pixels.
const std::vector<uint32_t> kPalette = {0x102030, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x808080, 0xFFFF00, 0x00FFFF};
const TBgr S{0x30, 0x20, 0x10}; // skipped: index 0
const TBgr R{0, 0, 255}, G{0, 255, 0}, B{255, 0, 0}, W{255, 255, 255}, Gy{128, 128, 128}, Y{0, 255, 255},
    C{255, 255, 0};

using TRows = std::vector<std::vector<TBgr>>; // picture rows, top first

// A file with the 12-byte core header (OS/2 1.x): 16-bit sides, a colour
// table of 3-byte entries (blue, green, red), 2^bitCount of them.
TBytes CoreBmp(uint16_t width, uint16_t height, uint16_t bitCount, const TBytes& pixels) {
    const uint32_t entries = bitCount <= 8 ? 1u << bitCount : 0;
    const uint32_t offset = 14 + 12 + 3 * entries;
    const uint32_t size = offset + static_cast<uint32_t>(pixels.size());
    TBytes out = {'B', 'M'};
    auto put = [&out](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    put(size, 4);
    put(0, 4); // reserved
    put(offset, 4);
    put(12, 4); // the core header: size, width, height, planes, bits per pixel
    put(width, 2);
    put(height, 2);
    put(1, 2);
    put(bitCount, 2);
    for (uint32_t i = 0; i < entries; ++i) {
        const uint32_t colour = i < kPalette.size() ? kPalette[i] : 0x000000;
        out.insert(out.end(), {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16)});
    }
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

void ExpectRows(const TRaster& raster, const TRows& rows, int tolerance, const std::string& name) {
    ASSERT_EQ(raster.GetHeight(), static_cast<int32_t>(rows.size())) << name;
    ASSERT_EQ(raster.GetWidth(), static_cast<int32_t>(rows[0].size())) << name;
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x) {
            const TBgr got = PixelAt(raster, rpRGB, static_cast<int32_t>(x), static_cast<int32_t>(y));
            const TBgr& want = rows[y][x];
            const bool close = std::abs(got.B - want.B) <= tolerance && std::abs(got.G - want.G) <= tolerance &&
                               std::abs(got.R - want.R) <= tolerance;
            EXPECT_TRUE(close) << name << ": pixel " << x << "," << y << " is " << int(got.R) << "," << int(got.G)
                               << "," << int(got.B) << " (R,G,B), expected " << int(want.R) << "," << int(want.G) << ","
                               << int(want.B);
        }
}

} // namespace

TEST(BmpVariants, EveryLayoutGivesItsPixels) {
    // 16-bit words: 5-5-5 ignores bit 15 and reads red, green, blue from bits 14-10, 9-5, 4-0;
    // 5-6-5 reads bits 15-11, 10-5, 4-0. Channel values between 0 and the top are
    // scaled to 0-255 (tolerance 1 for the rounding).
    const TBytes words = {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0xFF, 0xFF};
    // Run-length data, one line a stored row (bottom row first).
    // clang-format off
    const TBytes rle8 = {
        2, 1, 0, 2, 1, 0, 0, 3, 2, 3, 4, 0, 0, 0, // R R, skip 1, absolute G B W (+ pad), end of line
        0, 2, 2, 1,                               // skip 2 right and 1 up: stored row 1 stays skipped
        3, 6, 0, 0,                               // stored row 2 from x 2: Y Y Y, end of line
        0, 5, 7, 6, 5, 4, 3, 0,                   // stored row 3: absolute C Y Gy W B (+ pad)
        0, 1};                                    // end of bitmap
    const TBytes rle4 = {
        5, 0x12, 1, 0x30, 0, 0,                   // 1 2 1 2 1, then 3; end of line
        0, 3, 0x45, 0x60, 0, 2, 1, 0,             // absolute 4 5 6 (2 bytes), skip 1
        2, 0x77, 0, 0,                            // 7 7, end of line
        0, 5, 0x12, 0x34, 0x50, 0,                // absolute 1 2 3 4 5 (3 bytes + pad)
        0, 1};
    // clang-format on
    struct TCase {
        const char* Name;
        TBytes File;
        TRows Expected;
        int Tolerance;
    } cases[] = {
        {"RLE8: runs, a delta in the row and across rows, odd absolute runs, line ends",
         BuildBmp({6, 4, 8, 1, kPalette, {}, rle8}),
         {{C, Y, Gy, W, B, S}, {S, S, Y, Y, Y, S}, {S, S, S, S, S, S}, {R, R, S, G, B, W}},
         0},
        {"RLE4: runs of two alternating nibbles, odd absolute runs, a delta",
         BuildBmp({6, 3, 4, 2, kPalette, {}, rle4}),
         {{R, G, B, W, Gy, S}, {W, Gy, Y, S, C, C}, {R, G, R, G, R, B}},
         0},
        {"16 bits 5-5-5 without bit fields", BuildBmp({4, 1, 16, 0, {}, {}, words}), {{R, G, B, W}}, 0},
        {"16 bits 5-6-5 in bit fields",
         BuildBmp({4, 1, 16, 3, {}, {0xF800, 0x07E0, 0x001F}, words}),
         {{TBgr{0, 129, 123}, TBgr{0, 125, 0}, B, W}},
         1},
        {"core header, 8 bits", CoreBmp(3, 2, 8, {0, 1, 2, 0, 3, 4, 5, 0}), {{B, W, Gy}, {S, R, G}}, 0},
        {"core header, 4 bits", CoreBmp(3, 2, 4, {0x67, 0x70, 0, 0, 0x12, 0x30, 0, 0}), {{R, G, B}, {Y, C, C}}, 0},
        {"core header, 1 bit", CoreBmp(3, 2, 1, {0xA0, 0, 0, 0, 0x40, 0, 0, 0}), {{S, R, S}, {R, S, R}}, 0},
        {"core header, 24 bits", CoreBmp(2, 1, 24, {1, 2, 3, 4, 5, 6, 0, 0}), {{TBgr{1, 2, 3}, TBgr{4, 5, 6}}}, 0},
        {"top-down, 1 bit",
         BuildBmp({3, -2, 1, 0, {0x000000, 0xFFFF00}, {}, {0xA0, 0, 0, 0, 0x40, 0, 0, 0}}),
         {{Y, TBgr{0, 0, 0}, Y}, {TBgr{0, 0, 0}, Y, TBgr{0, 0, 0}}},
         0},
        {"top-down, 4 bits",
         BuildBmp({3, -2, 4, 0, kPalette, {}, {0x12, 0x30, 0, 0, 0x45, 0x60, 0, 0}}),
         {{R, G, B}, {W, Gy, Y}},
         0},
    };
    for (const TCase& c : cases) {
        TRaster raster;
        TesseraTest::TDebugMessageCapture messages;
        Load(raster, c.File);
        EXPECT_TRUE(messages.Messages().empty()) << c.Name;
        ExpectRows(raster, c.Expected, c.Tolerance, c.Name);
    }
}
