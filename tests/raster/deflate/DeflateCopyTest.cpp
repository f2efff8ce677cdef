// Copies: bytes handed to the encoder as "the same as distance bytes back"
// (a PNG row equal to the row above), which it turns into matches without a
// search and checksums from the repeated bytes' sums.

#include "raster/deflate/BlockWriter.h"
#include "raster/deflate/Deflate.h"

#include "InflateHelper.h"
#include "SubFilteredPicture.h"
#include "TestInputs.h"
#include "foundation/core/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace Varno::Common::Deflate {
namespace {

using Testing::Compress;
using Testing::Inflate;
using Testing::RandomBytes;
using Testing::SkewedBytes;

// One call: bytes to Write, or a copy of Size bytes from Distance back.
struct TCall {
    std::vector<uint8_t> Data;
    size_t Distance = 0;
    size_t Size = 0;
};

TCall Bytes(std::vector<uint8_t> data) { return {std::move(data), 0, 0}; }
TCall Copy(size_t distance, size_t size) { return {{}, distance, size}; }

// The bytes the calls stand for.
std::vector<uint8_t> Expand(const std::vector<TCall>& calls) {
    std::vector<uint8_t> out;
    for (const TCall& call : calls) {
        out.insert(out.end(), call.Data.begin(), call.Data.end());
        for (size_t i = 0; i < call.Size; ++i) out.push_back(out[out.size() - call.Distance]);
    }
    return out;
}

std::vector<uint8_t> CompressCalls(const std::vector<TCall>& calls, size_t rowLength = 0) {
    std::vector<uint8_t> out;
    TDeflateEncoder encoder(Testing::AppendTo, &out);
    encoder.SetRowLength(rowLength);
    for (const TCall& call : calls) {
        if (call.Size == 0)
            encoder.Write(call.Data.data(), call.Data.size());
        else
            encoder.WriteCopy(call.Distance, call.Size);
    }
    encoder.Finish();
    EXPECT_EQ(encoder.TotalIn(), Expand(calls).size());
    EXPECT_EQ(encoder.TotalOut(), out.size());
    return out;
}

TEST(DeflateCopy, InflatesToTheRepeatedBytesWithTheirChecksum) {
    // Sizes around a match (258), the Adler-32 reduction span (5552), a
    // 64 KiB stored block, a 256 KiB fill, and more periods than the Adler
    // modulus (65521); distances from one byte to the whole window.
    struct TCase {
        size_t Distance;
        size_t Size;
    };
    const TCase cases[] = {{1, 1},       {1, 2},         {1, 3},         {1, 258},      {1, 5551},
                           {1, 5552},    {1, 5553},      {1, 1200000},   {2, 259},      {3, 65536},
                           {3, 65537},   {601, 601},     {601, 602},     {601, 300000}, {3001, 3001 * 40},
                           {5552, 5553}, {32768, 32768}, {32768, 400000}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "distance " << c.Distance << ", size " << c.Size);
        const std::vector<TCall> calls = {Bytes(RandomBytes(std::max<size_t>(c.Distance, 5000), uint32_t(c.Size))),
                                          Copy(c.Distance, c.Size), Bytes(SkewedBytes(3000, 7))};
        EXPECT_TRUE(Inflate(CompressCalls(calls)) == Expand(calls));
    }
}

TEST(DeflateCopy, CopiesOfTheRowAboveGiveTheBytesOfWritingTheRows) {
    // Rows given as copies become the matches a search at the row distance
    // finds: the stream is the one of writing every row. Also for rows that
    // are not a QR picture's (noise rows repeated) and for rows past a fill.
    struct TCase {
        const char* Name;
        Testing::TFilteredPicture Picture;
    };
    Testing::TFilteredPicture noise = Testing::NoisePicture(400, 3);
    for (size_t r = 0; r < noise.Height; ++r) {
        const size_t from = r < 150 ? r / 50 * 50 : r % 3 == 0 ? r : r - 1; // groups of 50, then pairs
        std::copy_n(noise.Row(from), noise.RowLength(), noise.Data.begin() + std::ptrdiff_t(r * noise.RowLength()));
    }
    const TCase cases[] = {{"37 modules at 200 pixels", Testing::QRLikePicture(37, 200, 1)},
                           {"29 modules at 203 pixels", Testing::QRLikePicture(29, 203, 2)},
                           {"185 modules at 1000 pixels", Testing::QRLikePicture(185, 1000, 3)},
                           {"37 modules at 1200 pixels", Testing::QRLikePicture(37, 1200, 4)},
                           {"noise rows repeated", noise}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const Testing::TFilteredPicture& picture = c.Picture;
        const size_t length = picture.RowLength();
        std::vector<TCall> calls;
        size_t copies = 0;
        for (size_t r = 0; r < picture.Height; ++r) {
            if (r > 0 && std::equal(picture.Row(r), picture.Row(r) + length, picture.Row(r - 1))) {
                calls.push_back(Copy(length, length));
                ++copies;
            } else {
                calls.push_back(Bytes(std::vector<uint8_t>(picture.Row(r), picture.Row(r) + length)));
            }
        }
        ASSERT_GT(copies, picture.Height / 3);
        const std::vector<uint8_t> written = Compress(picture.Data, {length}, length);
        EXPECT_TRUE(CompressCalls(calls, length) == written);
        EXPECT_TRUE(Inflate(written) == picture.Data);
    }
}

TEST(DeflateCopy, MixedCallsInflateToTheirBytes) {
    // Random calls (fixed seed): pieces of data, copies of any distance and
    // size, more copies in one fill than the encoder remembers, and copies
    // of different distances one after the other.
    std::mt19937 random(2024);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        std::vector<TCall> calls = {Bytes(SkewedBytes(40000, uint32_t(round)))};
        size_t total = 40000;
        const int count = round < 3 ? 300 : 3000;
        for (int i = 0; i < count; ++i) {
            const uint32_t kind = random() % 4;
            if (kind == 0) {
                const size_t n = 1 + random() % (round < 3 ? 20000 : 40);
                calls.push_back(Bytes(round % 2 ? RandomBytes(n, random()) : SkewedBytes(n, random())));
                total += n;
            } else {
                const size_t distance = 1 + random() % std::min<size_t>(total, 32768);
                const size_t size = kind == 1 ? 1 + random() % 4 : 1 + random() % (round < 3 ? 70000 : 300);
                calls.push_back(Copy(distance, size));
                total += size;
            }
        }
        EXPECT_TRUE(Inflate(CompressCalls(calls, round == 2 ? 601 : 0)) == Expand(calls));
    }
}

TEST(DeflateCopy, RefusesCopiesFromOutsideTheWindow) {
    std::vector<uint8_t> out;
    TDeflateEncoder encoder(Testing::AppendTo, &out);
    EXPECT_THROW(encoder.WriteCopy(1, 1), EArgumentError); // nothing written yet
    const std::vector<uint8_t> data = RandomBytes(40000, 5);
    encoder.Write(data.data(), data.size());
    EXPECT_THROW(encoder.WriteCopy(0, 10), EArgumentError);
    EXPECT_THROW(encoder.WriteCopy(32769, 10), EArgumentError);
    EXPECT_NO_THROW(encoder.WriteCopy(32768, 0));
    encoder.WriteCopy(32768, 10);
    encoder.Finish();
    EXPECT_THROW(encoder.WriteCopy(1, 1), Exception);
    std::vector<uint8_t> expected = data;
    expected.insert(expected.end(), data.end() - 32768, data.end() - 32768 + 10);
    EXPECT_TRUE(Inflate(out) == expected);
}

TEST(DeflateCopy, ManyStreamsOnOneStateGiveTheBytesOfAFreshOne) {
    // Each stream's offsets start beyond the last one's (its tables are not
    // cleared), and past 2 GiB of offsets the tables are cleared: no stream
    // sees another's positions, nor searches other positions of an
    // incompressible stretch (an odd size moves the offsets by odd amounts).
    std::vector<uint8_t> sparse = RandomBytes(6001, 10); // incompressible but for a few far repeats
    for (size_t at : {1500, 3100, 4700})
        std::copy_n(sparse.begin() + std::ptrdiff_t(at - 1400), 40, sparse.begin() + std::ptrdiff_t(at));
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Input;
        int Streams;
    };
    const TCase cases[] = {{"sparse repeats", sparse, 300},
                           {"short streams past 2 GiB of offsets", SkewedBytes(100, 9), 40000}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<uint8_t> first = Compress(c.Input, {}, 0);
        int different = 0;
        for (int i = 0; i < c.Streams; ++i) different += Compress(c.Input, {}, 0) != first;
        EXPECT_EQ(different, 0);
        EXPECT_TRUE(Inflate(first) == c.Input);
    }
}

TEST(DeflateCopy, AStoredBlockAsksForTheBytesItLacks) {
    // The encoder leaves the middle of long copies out of its window; a
    // stored block would need them, so WriteBlock asks first.
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Input;
        bool Stored;
    };
    const TCase cases[] = {{"random bytes", RandomBytes(5000, 1), true}, {"skewed bytes", SkewedBytes(5000, 2), false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<uint32_t> data(c.Input.size());
        TBlockSymbols symbols;
        symbols.Data = data.data();
        symbols.Capacity = data.size();
        for (uint8_t b : c.Input) symbols.AddLiteral(b);
        std::vector<uint8_t> raw(c.Input.size(), 0); // filled in only when asked
        struct TAsk {
            std::vector<uint8_t>* Raw;
            const std::vector<uint8_t>* Input;
            int Calls = 0;
        } ask{&raw, &c.Input};
        std::vector<uint8_t> out, buffer(64 << 10);
        TBitWriter writer(Testing::AppendTo, &out, buffer.data(), buffer.size());
        WriteBlock(
            writer, symbols, raw.data(), raw.size(), true,
            [](void* context) {
                auto& a = *static_cast<TAsk*>(context);
                *a.Raw = *a.Input;
                ++a.Calls;
            },
            &ask);
        writer.AlignToByte();
        writer.Drain();
        EXPECT_EQ(ask.Calls, c.Stored ? 1 : 0);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ((out[0] >> 1) & 3, c.Stored ? 0 : 2);
        z_stream z{};
        ASSERT_EQ(inflateInit2(&z, -15), Z_OK);
        std::vector<uint8_t> inflated(c.Input.size() + 16);
        z.next_in = out.data();
        z.avail_in = uInt(out.size());
        z.next_out = inflated.data();
        z.avail_out = uInt(inflated.size());
        EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
        inflated.resize(z.total_out);
        inflateEnd(&z);
        EXPECT_TRUE(inflated == c.Input);
    }
}

} // namespace
} // namespace Varno::Common::Deflate
