#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "foundation/bytes/ByteOrder.h"

using namespace Varno::Common::Bytes;

namespace {

// High bits set in every byte, so that a load that widens a byte through a
// signed int (or shifts into the sign bit) shows up.
constexpr std::array<uint8_t, 10> kBytes = {0x00, 0xF1, 0x82, 0xE3, 0x94, 0xA5, 0xB6, 0xC7, 0xD8, 0xFF};

// Stores value at every offset of a zeroed buffer with guard bytes around it;
// returns the buffer for comparison.
template <typename T, bool Big>
std::vector<uint8_t> Stored(T value, size_t offset) {
    std::vector<uint8_t> buffer(sizeof(T) + 4, 0xAA);
    if constexpr (Big)
        StoreBig<T>(buffer.data() + offset, value);
    else
        StoreLittle<T>(buffer.data() + offset, value);
    return buffer;
}

} // namespace

TEST(ByteOrder, LoadsReadTheBytesInTheirOrderAtAnyOffset) {
    const uint8_t* p = kBytes.data();
    struct TCase {
        size_t Offset;
        uint16_t Little16, Big16;
        uint32_t Little32, Big32;
        uint64_t Little64, Big64;
    };
    const TCase cases[] = {
        {0, 0xF100, 0x00F1, 0xE382F100u, 0x00F182E3u, 0xC7B6A594E382F100ull, 0x00F182E394A5B6C7ull},
        {1, 0x82F1, 0xF182, 0x94E382F1u, 0xF182E394u, 0xD8C7B6A594E382F1ull, 0xF182E394A5B6C7D8ull},
        {2, 0xE382, 0x82E3, 0xA594E382u, 0x82E394A5u, 0xFFD8C7B6A594E382ull, 0x82E394A5B6C7D8FFull},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(LoadLittle<uint16_t>(p + c.Offset), c.Little16) << c.Offset;
        EXPECT_EQ(LoadBig<uint16_t>(p + c.Offset), c.Big16) << c.Offset;
        EXPECT_EQ(LoadLittle<uint32_t>(p + c.Offset), c.Little32) << c.Offset;
        EXPECT_EQ(LoadBig<uint32_t>(p + c.Offset), c.Big32) << c.Offset;
        EXPECT_EQ(LoadLittle<uint64_t>(p + c.Offset), c.Little64) << c.Offset;
        EXPECT_EQ(LoadBig<uint64_t>(p + c.Offset), c.Big64) << c.Offset;
        // The span forms read the same bytes.
        EXPECT_EQ(LoadLittle<uint32_t>(std::span<const uint8_t>(kBytes), c.Offset), c.Little32) << c.Offset;
        EXPECT_EQ(LoadBig<uint64_t>(std::span<const uint8_t>(kBytes), c.Offset), c.Big64) << c.Offset;
    }
    EXPECT_EQ(LoadLittle<uint8_t>(p + 9), 0xFF);
    // The last bytes of a span are in reach.
    EXPECT_EQ(LoadBig<uint16_t>(std::span<const uint8_t>(kBytes), 8), 0xD8FF);
}

TEST(ByteOrder, StoresWriteExactlyTheirBytes) {
    for (size_t offset = 0; offset <= 4; ++offset) {
        std::vector<uint8_t> expected(8, 0xAA);
        expected[offset] = 0x12;
        expected[offset + 1] = 0x34;
        expected[offset + 2] = 0x56;
        expected[offset + 3] = 0xF8;
        EXPECT_EQ((Stored<uint32_t, true>(0x123456F8u, offset)), expected) << offset;
        std::swap(expected[offset], expected[offset + 3]);
        std::swap(expected[offset + 1], expected[offset + 2]);
        EXPECT_EQ((Stored<uint32_t, false>(0x123456F8u, offset)), expected) << offset;
    }
    std::array<uint8_t, 12> buffer{};
    StoreLittle<uint64_t>(std::span<uint8_t>(buffer), 3, 0x8877665544332211ull);
    EXPECT_EQ(buffer, (std::array<uint8_t, 12>{0, 0, 0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0}));
    StoreBig<uint16_t>(std::span<uint8_t>(buffer), 10, 0xFEDC);
    EXPECT_EQ(buffer[10], 0xFE);
    EXPECT_EQ(buffer[11], 0xDC);
}

TEST(ByteOrder, StoreThenLoadGivesTheValueBack) {
    const uint64_t values[] = {0,
                               1,
                               0x80,
                               0xFF,
                               0x8000,
                               0xFFFF,
                               0x80000000u,
                               0xFFFFFFFFu,
                               0x8000000000000000ull,
                               0xFFFFFFFFFFFFFFFFull,
                               0x0123456789ABCDEFull};
    for (const uint64_t value : values) {
        uint8_t bytes[8];
        StoreLittle<uint64_t>(bytes, value);
        EXPECT_EQ(LoadLittle<uint64_t>(bytes), value);
        EXPECT_EQ(LoadBig<uint64_t>(bytes), __builtin_bswap64(value));
        StoreBig<uint32_t>(bytes, static_cast<uint32_t>(value));
        EXPECT_EQ(LoadBig<uint32_t>(bytes), static_cast<uint32_t>(value));
        StoreLittle<uint16_t>(bytes, static_cast<uint16_t>(value));
        EXPECT_EQ(LoadLittle<uint16_t>(bytes), static_cast<uint16_t>(value));
    }
    // Usable where a constant is needed.
    constexpr std::array<uint8_t, 4> kIendCrc = {0xAE, 0x42, 0x60, 0x82};
    static_assert(LoadBig<uint32_t>(kIendCrc.data()) == 0xAE426082u);
}
