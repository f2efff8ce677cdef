#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>
#include <zlib.h>

#include "foundation/crc32/CRC32.h"

using Varno::Common::CRC32::CRC32;
using Varno::Common::CRC32::CRC32Table;
using Varno::Common::CRC32::CRC32Update;

TEST(CRC32, KnownVectors) {
    struct TCase {
        const char* Data;
        uint32_t Expected;
    };
    const TCase cases[] = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"123456789", 0xCBF43926u}, // the check value of CRC-32/ISO-HDLC
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const TCase& c : cases) EXPECT_EQ(CRC32(c.Data, std::strlen(c.Data)), c.Expected) << c.Data;
    EXPECT_EQ(CRC32Table()[1], 0x77073096u);
    EXPECT_EQ(CRC32Table()[255], 0x2D02EF8Du);
}

TEST(CRC32, AgreesWithZlibAtEveryLengthAndAlignment) {
    std::mt19937 random(20261221);
    std::vector<uint8_t> data(300);
    for (auto& b : data) b = static_cast<uint8_t>(random());
    // Offsets 0 to 7 shift the start through every alignment within an 8-byte word.
    for (std::size_t offset = 0; offset < 8; ++offset)
        for (std::size_t length = 0; offset + length <= data.size(); length += 7) {
            const uLong expected = crc32(0, data.data() + offset, static_cast<uInt>(length));
            EXPECT_EQ(CRC32(data.data() + offset, length), expected) << offset << "/" << length;
        }
}

// Long blocks take the folding path where the processor has it: the lengths
// around its start and its 64-byte steps, a full PNG chunk, and checksums
// continued in the middle of a fold.
TEST(CRC32, LongBlocksAgreeWithZlib) {
    std::mt19937 random(20261231);
    std::vector<uint8_t> data(70000 + 16);
    for (auto& b : data) b = static_cast<uint8_t>(random());
    const std::size_t lengths[] = {127, 128, 129, 143, 144, 191, 192, 193, 255, 256, 257, 1000, 65539, 70000};
    for (std::size_t offset = 0; offset < 16; offset += 3)
        for (const std::size_t length : lengths) {
            const uLong expected = crc32(0, data.data() + offset, static_cast<uInt>(length));
            EXPECT_EQ(CRC32(data.data() + offset, length), expected) << offset << "/" << length;
        }
    const uLong whole = crc32(0, data.data(), 5000);
    for (const std::size_t split : {1, 7, 64, 130, 2047, 4870})
        EXPECT_EQ(CRC32Update(CRC32(data.data(), split), data.data() + split, 5000 - split), whole) << split;
}

TEST(CRC32, UpdateContinuesAChecksum) {
    const std::string text = "123456789";
    // Both ends count: split 0 continues from the checksum of nothing, 0, and split 9 adds an
    // empty tail.
    for (std::size_t split = 0; split <= text.size(); ++split) {
        const uint32_t head = CRC32(text.data(), split);
        EXPECT_EQ(CRC32Update(head, text.data() + split, text.size() - split), 0xCBF43926u) << split;
    }
}
