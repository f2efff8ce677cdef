// The token encoder: copies of every length class (one match, a match and a
// rest of 1 or 2 that must borrow from it, many matches, more than a block of
// symbols), inflated by zlib, which also checks the Adler-32 the caller
// gives; the checksums of repeated blocks against a pass over the bytes; and
// the copies the window cannot hold refused.

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "InflateHelper.h"
#include "foundation/core/Exception.h"
#include "raster/deflate/Adler32.h"
#include "raster/deflate/TokenEncoder.h"

using namespace Varno::Common::Deflate;
using Testing::AppendTo;
using Testing::Inflate;
using Varno::Common::EArgumentError;
using Varno::Common::Exception;

namespace {

uint32_t ZlibAdler(const std::vector<uint8_t>& bytes) {
    return uint32_t(adler32(adler32(0, nullptr, 0), bytes.data(), uInt(bytes.size())));
}

// Literals "abcde", then a copy at distance; expected receives the bytes.
std::vector<uint8_t> LiteralsAndCopy(uint32_t distance, uint64_t length, std::vector<uint8_t>& expected) {
    expected = {'a', 'b', 'c', 'd', 'e'};
    for (uint64_t i = 0; i < length; ++i) expected.push_back(expected[expected.size() - distance]);
    std::vector<uint8_t> out;
    TTokenEncoder encoder(AppendTo, &out);
    for (size_t i = 0; i < 5; ++i) encoder.Literal(expected[i]);
    encoder.Copy(distance, length);
    EXPECT_EQ(encoder.TotalIn(), expected.size());
    encoder.Finish(ZlibAdler(expected));
    EXPECT_EQ(encoder.TotalOut(), out.size());
    return out;
}

TEST(TokenEncoder, CopiesOfEveryLengthInflateToTheirBytes) {
    // 258 is deflate's longest match: 259 and 260 leave a rest of 1 and 2.
    for (const uint64_t length : {3u, 4u, 257u, 258u, 259u, 260u, 261u, 516u, 517u, 518u, 519u, 100000u, 5000000u})
        for (const uint32_t distance : {1u, 2u, 5u}) {
            std::vector<uint8_t> expected;
            const std::vector<uint8_t> stream = LiteralsAndCopy(distance, length, expected);
            EXPECT_EQ(Inflate(stream), expected) << "length " << length << ", distance " << distance;
        }
}

TEST(TokenEncoder, AWrongChecksumIsWhatZlibRefuses) {
    // The trailer is the caller's: a wrong one must not pass, or the tests above prove nothing.
    std::vector<uint8_t> out;
    TTokenEncoder encoder(AppendTo, &out);
    encoder.Literal(7);
    encoder.Finish(ZlibAdler({7}) + 1);
    EXPECT_THROW(Inflate(out), std::runtime_error);
}

TEST(TokenEncoder, ManyBlocksOfLiteralsAndFarCopies) {
    std::mt19937 random(5);
    std::vector<uint8_t> expected;
    std::vector<uint8_t> out;
    TTokenEncoder encoder(AppendTo, &out);
    for (int i = 0; i < 40000; ++i) {
        const auto byte = uint8_t(random() % 7);
        encoder.Literal(byte);
        expected.push_back(byte);
        if (i % 1000 == 999) {
            // As far back as there are bytes, up to the whole window.
            const uint32_t distance = uint32_t(std::min<size_t>(expected.size(), TTokenEncoder::kMaxDistance));
            const uint64_t length = 3 + random() % 600;
            encoder.Copy(distance, length);
            for (uint64_t k = 0; k < length; ++k) expected.push_back(expected[expected.size() - distance]);
        }
    }
    encoder.Finish(ZlibAdler(expected));
    EXPECT_EQ(Inflate(out), expected);
}

TEST(TokenEncoder, RefusesCopiesOutsideTheWindowAndUseAfterFinish) {
    std::vector<uint8_t> out;
    TTokenEncoder encoder(AppendTo, &out);
    EXPECT_THROW(encoder.Copy(1, 3), EArgumentError) << "nothing written yet";
    encoder.Literal(1);
    EXPECT_THROW(encoder.Copy(0, 3), EArgumentError);
    EXPECT_THROW(encoder.Copy(2, 3), EArgumentError) << "one byte back at most";
    EXPECT_THROW(encoder.Copy(1, 2), EArgumentError) << "shorter than a match";
    encoder.Copy(1, 40000);
    EXPECT_THROW(encoder.Copy(TTokenEncoder::kMaxDistance + 1, 3), EArgumentError);
    encoder.Finish(ZlibAdler(std::vector<uint8_t>(40001, 1)));
    EXPECT_EQ(Inflate(out), std::vector<uint8_t>(40001, 1));
    EXPECT_THROW(encoder.Literal(1), Exception);
    EXPECT_THROW(encoder.Finish(1), Exception);
    EXPECT_THROW(TTokenEncoder(nullptr, nullptr), EArgumentError);
}

TEST(Adler32OfRepeats, AgreesWithAPassOverTheRepeatedBytes) {
    std::mt19937 random(11);
    // Counts around the modulus 65521 and its halves, blocks of 1 to 700 bytes.
    for (const uint64_t count : {0u, 1u, 2u, 3u, 32760u, 32761u, 65520u, 65521u, 65522u, 131043u})
        for (const size_t size : {1u, 7u, 700u}) {
            std::vector<uint8_t> block(size);
            for (uint8_t& b : block) b = uint8_t(random());
            const uint32_t start = Adler32(1, block.data(), size); // any checksum before the repeats
            uint32_t expected = start;
            for (uint64_t i = 0; i < count; ++i) expected = Adler32(expected, block.data(), size);
            EXPECT_EQ(Adler32OfRepeats(start, Adler32(0, block.data(), size), size, count), expected)
                << count << " x " << size << " bytes";
        }
}

TEST(Adler32SumsBetween, GivesTheSumsOfTheBytesInBetween) {
    std::vector<uint8_t> bytes(5000);
    std::mt19937 random(3);
    for (uint8_t& b : bytes) b = uint8_t(random());
    const uint32_t before = Adler32(1, bytes.data(), 1234);
    const uint32_t after = Adler32(before, bytes.data() + 1234, 3766);
    EXPECT_EQ(Adler32SumsBetween(before, after, 3766), Adler32(0, bytes.data() + 1234, 3766));
}

} // namespace
