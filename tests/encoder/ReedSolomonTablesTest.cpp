// The error-correction codewords of a block by the fast path's shift register
// (ComputeErrorCorrection), against known blocks and against the polynomial
// division of TReedSolomonEncoder (and TEncoder's BlockErrorCorrection on it).

#include <gtest/gtest.h>

#include <random>

#include "encoder/Encoder.h"
#include "encoder/ReedSolomonTables.h"
#include "encoder/reference/GenericGF.h"
#include "encoder/reference/ReedSolomonEncoder.h"

using namespace Varno::Common::QRCode;

namespace {

TIntegerArray DivisionCodewords(const TIntegerArray& data, int32_t ecBytes) {
    auto field = TGenericGF::CreateQRCodeField256();
    TReedSolomonEncoder rs(*field);
    TIntegerArray block = data;
    block.resize(data.size() + static_cast<size_t>(ecBytes), 0);
    rs.Encode(block, ecBytes);
    return TIntegerArray(block.end() - ecBytes, block.end());
}

} // namespace

TEST(ReedSolomon, CodewordsOfKnownBlocks) {
    struct Case {
        const char* name;
        TIntegerArray data;
        int32_t ecBytes;
        TIntegerArray ec;
    } cases[] = {
        {"ISO/IEC 18004 Annex I, 1-M",
         {0x10, 0x20, 0x0C, 0x56, 0x61, 0x80, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11},
         10,
         {0xA5, 0x24, 0xD4, 0xC1, 0xED, 0x36, 0xC7, 0x87, 0x2C, 0x55}},
        {"one data codeword", {1}, 2, {3, 2}},
        {"leading zero codewords", {0, 0, 1}, 2, {3, 2}},
        {"all zero", {0, 0, 0, 0}, 5, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DivisionCodewords(c.data, c.ecBytes), c.ec) << c.name;
        TByteArray bytes(c.data.begin(), c.data.end());
        TEncoder encoder;
        const TByteArray block = encoder.BlockErrorCorrection(bytes, c.ecBytes);
        EXPECT_EQ(TIntegerArray(block.begin(), block.end()), c.ec) << c.name;
        uint8_t fast[255];
        Fast::ComputeErrorCorrection(bytes.data(), static_cast<int32_t>(bytes.size()), c.ecBytes, fast);
        EXPECT_EQ(TIntegerArray(fast, fast + c.ecBytes), c.ec) << c.name;
    }
    // A block without data codewords: its EC codewords are 0 on both paths.
    TEncoder encoder;
    EXPECT_EQ(encoder.BlockErrorCorrection({}, 7), TByteArray(7, 0));
    EXPECT_TRUE(encoder.BlockErrorCorrection({1, 2}, 0).empty());
    uint8_t none[7] = {9, 9, 9, 9, 9, 9, 9};
    Fast::ComputeErrorCorrection(nullptr, 0, 7, none);
    EXPECT_EQ(TByteArray(none, none + 7), TByteArray(7, 0));
}

// The shift register with cached feedback tables must give the remainder of
// the polynomial division for every block length and EC count, here over the
// EC counts of the version table and a few others, with random data.
TEST(ReedSolomon, ShiftRegisterEqualsPolynomialDivision) {
    std::mt19937 rng(20261221);
    const int32_t ecCounts[] = {1, 2, 7, 8, 9, 10, 13, 15, 16, 17, 18, 20, 22, 24, 26, 28, 30, 31, 32, 33, 40, 68};
    for (int32_t ecBytes : ecCounts)
        for (int32_t round = 0; round < 12; ++round) {
            const int32_t n = 1 + static_cast<int32_t>(rng() % 160);
            TIntegerArray data(static_cast<size_t>(n));
            for (auto& d : data) d = static_cast<int32_t>(rng() % 256);
            if (round == 0) data[0] = 0; // a leading zero codeword
            TByteArray bytes(data.begin(), data.end());
            uint8_t ec[255];
            Fast::ComputeErrorCorrection(bytes.data(), n, ecBytes, ec);
            ASSERT_EQ(TIntegerArray(ec, ec + ecBytes), DivisionCodewords(data, ecBytes))
                << "ecBytes " << ecBytes << ", " << n << " data codewords";
        }
}
