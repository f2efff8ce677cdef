/*
 * Compares the Adler-32 checksum with known values and with zlib, for both the default and the
 * portable routine. The first argument is the running checksum, 1 at the start, so a result can be
 * passed back in to continue over the next piece.
 */
#include "raster/deflate/Adler32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

namespace Varno::Common::Deflate {
namespace {

TEST(Adler32, KnownValues) {
    EXPECT_EQ(Adler32(1, nullptr, 0), 1u);
    // No bytes leave the running value untouched, whatever it is.
    EXPECT_EQ(Adler32(0x12345678, nullptr, 0), 0x12345678u);
    const char* wikipedia = "Wikipedia";
    EXPECT_EQ(Adler32(1, reinterpret_cast<const uint8_t*>(wikipedia), std::strlen(wikipedia)), 0x11E60398u);
}

TEST(Adler32, AgreesWithZlibAcrossReductionsAndPieces) {
    // All-0xFF bytes drive both sums to their largest values before each reduction.
    std::vector<uint8_t> ones(400000, 0xFF);
    std::vector<uint8_t> random(ones.size());
    std::mt19937 generator(3);
    for (auto& b : random) b = uint8_t(generator());
    for (const auto* data : {&ones, &random}) {
        // 5552 is the longest run of 0xFF bytes whose sums fit 32 bits before a reduction, so 5553
        // needs one more.
        for (size_t size : {size_t(15), size_t(16), size_t(5552), size_t(5553), size_t(16385), size_t(65552),
                            size_t(200000), size_t(400000)}) {
            const uint32_t expected = uint32_t(adler32(1, data->data(), uInt(size)));
            EXPECT_EQ(Adler32(1, data->data(), size), expected) << size;
            EXPECT_EQ(Adler32Portable(1, data->data(), size), expected) << size;
            // The same in uneven pieces.
            uint32_t piecewise = 1;
            // Pieces of 1, 4, 13, 40 and so on start at varying alignments; the minimum trims the
            // last one to the end.
            for (size_t at = 0, step = 1; at < size; at += step, step = step * 3 + 1)
                piecewise = Adler32(piecewise, data->data() + at, std::min(step, size - at));
            EXPECT_EQ(piecewise, expected) << size;
        }
    }
}

} // namespace
} // namespace Varno::Common::Deflate
