/*
 * Checks the encoder on one thread against an independent reader: inputs go through Compress,
 * zlib's inflate restores them, and the result must equal the input. Other tests compare
 * compressed streams byte for byte, so that neither the division into Write calls nor other
 * encoders, alive or finished, may influence the output. Size limits are set against zlib level 7
 * or computed from the cost of stored blocks. The last tests drive the encoder directly to pin its
 * order of calls: writes, then one Finish, and nothing more after Finish or after an exception
 * from the sink.
 */
#include "raster/deflate/Deflate.h"

#include "InflateHelper.h"
#include "SubFilteredPicture.h"
#include "TestInputs.h"
#include "foundation/core/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace Varno::Common::Deflate {
namespace {

using Testing::Compress;
using Testing::Inflate;
using Testing::PictureBytes;
using Testing::RandomBytes;
using Testing::Repeated;
using Testing::SkewedBytes;

struct TRoundTripCase {
    const char* Name;
    std::vector<uint8_t> Input;
    std::vector<size_t> Pieces;
    size_t RowLength;
};

// Inputs around the encoder's internal sizes: 32 KiB history, 256 KiB fills,
// 32 Ki symbols per block, 65,535-byte stored blocks, 258-byte matches.
std::vector<TRoundTripCase> RoundTripCases() {
    std::vector<TRoundTripCase> cases;
    cases.push_back({"empty", {}, {}, 0});
    cases.push_back({"one byte", {0x42}, {}, 0});
    cases.push_back({"three bytes", {1, 2, 3}, {}, 0});
    cases.push_back({"zero run", std::vector<uint8_t>(100000, 0), {}, 0});
    cases.push_back({"run of 259", std::vector<uint8_t>(259, 'a'), {}, 0});
    cases.push_back({"random 1000", RandomBytes(1000, 1), {}, 0});
    cases.push_back({"random 65535", RandomBytes(65535, 2), {}, 0});
    cases.push_back({"random 65536", RandomBytes(65536, 3), {}, 0});
    // The four sizes add up to 69638, so the list is cycled eight times, and in the ninth round
    // the last piece is clipped from 65537 to 38795 bytes.
    cases.push_back({"random 600000 in odd pieces", RandomBytes(600000, 4), {1, 7, 4093, 65537}, 0});
    cases.push_back({"skewed 1 MiB", SkewedBytes(1 << 20, 5), {333}, 0});
    cases.push_back({"skewed with row hint", SkewedBytes(300000, 6), {}, 601});
    for (size_t pixelsPerModule : {1, 3, 7, 10}) {
        const size_t modules = 37, size = modules * pixelsPerModule;
        // Rows take 1 + 3 * size bytes, so 7 pixels per module gives size 259 and 778 bytes. Each
        // piece is one row, and the hint has the same length.
        cases.push_back(
            {"QR picture", PictureBytes(modules, size, uint32_t(pixelsPerModule)), {1 + 3 * size}, 1 + 3 * size});
    }
    cases.push_back({"QR picture 5.4 px per module", PictureBytes(37, 200, 7), {601}, 601});
    // The same 778-byte rows as at 7 pixels per module, but with hint 0, so correct output may not
    // depend on the hint.
    cases.push_back({"QR picture without row hint", PictureBytes(37, 259, 8), {778}, 0});
    cases.push_back({"large QR picture (6 MiB)", PictureBytes(185, 1450, 9), {4351}, 4351});
    // Repeated rows at the largest distance deflate allows, and beyond it (hint ignored).
    cases.push_back({"rows of 32768", Repeated(RandomBytes(32768, 10), 4), {32768}, 32768});
    cases.push_back({"rows of 40000", Repeated(RandomBytes(40000, 12), 3), {40000}, 40000});
    cases.push_back({"row hint of one byte", SkewedBytes(100000, 11), {}, 1});
    return cases;
}

TEST(DeflateEncoder, InflatesToTheInputWithItsChecksum) {
    for (const TRoundTripCase& c : RoundTripCases()) {
        SCOPED_TRACE(c.Name);
        const std::vector<uint8_t> compressed = Compress(c.Input, c.Pieces, c.RowLength);
        // Also guards the indexing below. Two header bytes, four of Adler-32 and at least two for
        // the smallest final block make 8, which even empty input needs.
        ASSERT_GE(compressed.size(), 8u);
        // A zlib header read as a big-endian number is a multiple of 31: 0x78 0x9C is 30876, or 31
        // * 996. The low four bits of the first byte name the method, 8 for deflate.
        EXPECT_EQ((compressed[0] * 256 + compressed[1]) % 31, 0);
        EXPECT_EQ(compressed[0] & 0x0F, 8);
        std::vector<uint8_t> inflated;
        ASSERT_NO_THROW(inflated = Inflate(compressed));
        EXPECT_TRUE(inflated == c.Input);
    }
}

TEST(DeflateEncoder, OutputDoesNotDependOnPieceSizes) {
    // Several fills of the window, with the row hint and without it.
    const std::vector<uint8_t> picture = PictureBytes(101, 707, 21);
    const std::vector<uint8_t> random = RandomBytes(700000, 22);
    // 2122 is 1 + 3 * 707, the picture's row length. The random input gets the same hint, though
    // it has no rows that repeat.
    for (size_t rowLength : {size_t(0), size_t(2122)}) {
        for (const auto* input : {&picture, &random}) {
            const std::vector<uint8_t> whole = Compress(*input, {}, rowLength);
            // The sizes cover single bytes, whole rows, uneven pieces, exactly one 256 KiB fill,
            // and one byte more than a fill, after which piece ends drift away from the fill
            // boundaries.
            for (const std::vector<size_t>& pieces :
                 {std::vector<size_t>{1}, {2122}, {5, 60000, 3}, {262144}, {262145, 17}}) {
                EXPECT_TRUE(Compress(*input, pieces, rowLength) == whole)
                    << "pieces starting " << pieces[0] << ", row length " << rowLength;
            }
        }
    }
}

TEST(DeflateEncoder, EncodersAliveTogetherOrReusedAreIndependent) {
    // Finished encoders hand their buffers to the next ones: nothing of an
    // earlier stream may show in a later one, nor one live encoder in another.
    const std::vector<uint8_t> picture = PictureBytes(57, 399, 41);
    const std::vector<uint8_t> skewed = SkewedBytes(500000, 42);
    const std::vector<uint8_t> pictureAlone = Compress(picture, {}, 1198);
    const std::vector<uint8_t> skewedAlone = Compress(skewed);

    // Declared outside the block because the encoders hold pointers to them. The block ends both
    // encoders before the last Compress, which can then take over used buffers.
    std::vector<uint8_t> first, second;
    {
        TDeflateEncoder a(Testing::AppendTo, &first), b(Testing::AppendTo, &second);
        a.SetRowLength(1198);
        // Interleaves the two streams in steps of 1198 bytes until the longer input is used up.
        // The clamp matters at the end: the skewed input's last piece has 434 bytes.
        for (size_t at = 0; at < std::max(picture.size(), skewed.size()); at += 1198) {
            if (at < picture.size()) a.Write(picture.data() + at, std::min<size_t>(1198, picture.size() - at));
            if (at < skewed.size()) b.Write(skewed.data() + at, std::min<size_t>(1198, skewed.size() - at));
        }
        a.Finish();
        b.Finish();
    }
    EXPECT_TRUE(first == pictureAlone);
    EXPECT_TRUE(second == skewedAlone);
    EXPECT_TRUE(Compress(picture, {}, 1198) == pictureAlone);
}

TEST(DeflateEncoder, StaysWithinAQuarterOfZlibLevel7OnQRPictures) {
    struct TCase {
        size_t Modules, Size;
    };
    // 1, 3, 7 and 10 pixels per module, and scales that do not divide.
    for (const TCase c : {TCase{37, 37}, TCase{200, 200}, TCase{41, 123}, TCase{29, 203}, TCase{57, 570},
                          TCase{37, 200}, TCase{185, 1000}}) {
        SCOPED_TRACE(testing::Message() << c.Modules << " modules at " << c.Size << " pixels");
        const Testing::TFilteredPicture picture = Testing::QRLikePicture(c.Modules, c.Size, uint32_t(c.Size));
        const size_t ours = Compress(picture.Data, {picture.RowLength()}, picture.RowLength()).size();
        const size_t zlib = Testing::ZlibLevel7(picture.Data).size();
        // Integer form of ours <= 1.25 * zlib: against 1001 bytes from zlib, 1251 pass and 1252
        // fail.
        EXPECT_LE(ours * 4, zlib * 5) << "ours " << ours << ", zlib level 7 " << zlib;
    }
}

TEST(DeflateEncoder, IncompressibleInputGrowsOnlyByStoredBlockOverhead) {
    for (size_t size : {size_t(100), size_t(65535), size_t(1000000)}) {
        const std::vector<uint8_t> input = RandomBytes(size, uint32_t(size));
        // Stored blocks needed for the size, rounded up, plus one for each full 32 Ki symbols,
        // where a block may end early. For 1000000 bytes this is 16 + 30 = 46 blocks, a limit of
        // 1000236 bytes.
        const size_t blocks = (size + 65534) / 65535 + size / (32 << 10);
        // zlib header and trailer, and 5 bytes per stored block (a block boundary may split one).
        EXPECT_LE(Compress(input).size(), size + 6 + 5 * blocks) << size << " bytes";
    }
    const Testing::TFilteredPicture noise = Testing::NoisePicture(300, 5);
    EXPECT_LE(Compress(noise.Data, {noise.RowLength()}, noise.RowLength()).size(),
              Testing::ZlibLevel7(noise.Data).size() + 64);
}

// The context counts the calls still to be accepted. It is lowered before the test, so 1 lets one
// call through and the second throws. The bytes are dropped.
void ThrowingSink(void* context, const uint8_t*, size_t) {
    if (--*static_cast<int*>(context) < 0) throw Exception("sink refused");
}

TEST(DeflateEncoder, RefusesMisuse) {
    EXPECT_THROW(TDeflateEncoder(nullptr, nullptr), EArgumentError);

    std::vector<uint8_t> out;
    TDeflateEncoder encoder(Testing::AppendTo, &out);
    // The refused call must leave the encoder usable: the same one goes on to produce a valid
    // stream that holds only the byte 7.
    EXPECT_THROW(encoder.Write(nullptr, 1), EArgumentError);
    EXPECT_NO_THROW(encoder.Write(nullptr, 0));
    const uint8_t byte = 7;
    encoder.Write(&byte, 1);
    encoder.Finish();
    EXPECT_THROW(encoder.Write(&byte, 1), Exception);
    EXPECT_THROW(encoder.Finish(), Exception);
    EXPECT_EQ(Inflate(out), std::vector<uint8_t>{7});
}

TEST(DeflateEncoder, SinkFailurePropagatesAndLeavesTheEncoderUnusable) {
    // Random bytes hardly shrink, so 1 MiB gives enough output to reach the sink a second time
    // within a single Write.
    const std::vector<uint8_t> input = RandomBytes(1 << 20, 31);
    int accepted = 1; // the first output buffer goes through, the second fails
    TDeflateEncoder encoder(ThrowingSink, &accepted);
    EXPECT_THROW(encoder.Write(input.data(), input.size()), Exception);
    // Once output has been refused the stream has a gap, so neither more input nor Finish may
    // appear to succeed.
    EXPECT_THROW(encoder.Write(input.data(), 1), Exception);
    EXPECT_THROW(encoder.Finish(), Exception);
}

} // namespace
} // namespace Varno::Common::Deflate
