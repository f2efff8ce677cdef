#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "raster/png/SubFilter.h"

namespace {

using Varno::Common::Raster::Png::FilterSubRGB;

// The Sub filter byte by byte: R, G, B of each pixel minus those of the pixel to its left.
std::vector<uint8_t> ReferenceSubRGB(const std::vector<uint8_t>& bgr, int32_t width) {
    std::vector<uint8_t> out{1};
    for (int32_t x = 0; x < width; ++x)
        for (int c : {2, 1, 0}) {
            const size_t i = 3 * static_cast<size_t>(x) + static_cast<size_t>(c);
            out.push_back(static_cast<uint8_t>(bgr[i] - (x > 0 ? bgr[i - 3] : 0)));
        }
    return out;
}

TEST(SubFilter, RgbRowsMatchTheFilterByteByByte) {
    // Every width up to a few blocks of 16 bytes, and picture widths; random
    // bytes and two-colour runs. The row is exactly 3 x width bytes, so a
    // read past it shows under the address sanitizer.
    std::mt19937 random(12);
    std::vector<int32_t> widths;
    for (int32_t w = 0; w <= 70; ++w) widths.push_back(w);
    for (int32_t w : {199, 200, 201, 333, 1000, 1001}) widths.push_back(w);
    for (int32_t width : widths) {
        for (int kind = 0; kind < 2; ++kind) {
            SCOPED_TRACE(testing::Message() << "width " << width << (kind ? ", two colours" : ", random"));
            std::vector<uint8_t> bgr(3 * static_cast<size_t>(width));
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t dark = static_cast<uint8_t>((x / (1 + x % 7)) & 1 ? 0x10 : 0xF0);
                for (int c = 0; c < 3; ++c)
                    bgr[3 * static_cast<size_t>(x) + static_cast<size_t>(c)] =
                        kind ? static_cast<uint8_t>(dark + c) : static_cast<uint8_t>(random());
            }
            std::vector<uint8_t> out(1 + bgr.size(), 0xAA);
            FilterSubRGB(bgr.data(), width, out.data());
            EXPECT_EQ(out, ReferenceSubRGB(bgr, width));
        }
    }
}

} // namespace
