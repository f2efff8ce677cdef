// Codeword assembly: the codewords of known symbols, version choice at the
// capacity boundaries, the short terminator, and the error for data that fits
// no version.
// Each case is checked on the step-by-step pipeline and on the encoder's
// own fast assembly.

#include <gtest/gtest.h>

#include <memory>

#include "tests/encoder/reference/ReferencePipeline.h"
#include "encoder/QRCodeError.h"
#include "encoder/CodewordAssembly.h"
#include "ExpectThrow.h"

using namespace Varno::Common::QRCode;
using EncoderTests::ReferenceEncode;

namespace {

TByteArray Hex(std::initializer_list<int> bytes) { return TByteArray(bytes.begin(), bytes.end()); }

// Holds the result of the fast assembly on the heap. Data and Stream copy only the bytes in use,
// so whatever lies behind them in the buffers does not enter a comparison.
struct TFast {
    std::unique_ptr<Fast::TCodewordStream> S = std::make_unique<Fast::TCodewordStream>();
    TByteArray Data() const { return TByteArray(S->Data, S->Data + S->NumDataBytes); }
    TByteArray Stream() const { return TByteArray(S->Stream, S->Stream + S->NumTotalBytes); }
};

TFast FastAssembly(const std::u16string& text, TQRCodeEncoding encoding) {
    TFast f;
    Fast::AssembleCodewords(text, encoding, 0, *f.S);
    return f;
}

std::u16string Repeat(char16_t c, size_t n) { return std::u16string(n, c); }

} // namespace

TEST(Codewords, KnownSymbols) {
    // For "01234567" the data takes 4 mode bits, 10 count bits and 10 + 10 + 7 bits for 012, 345
    // and 67, 41 in all. With the 4-bit terminator, filled up to a byte, that makes 6 codewords,
    // and 13 alternating pad codewords complete the 19 of version 1. An empty ec means that no
    // error correction bytes are listed for the case.
    struct Case {
        const char* name;
        std::u16string text;
        TQRCodeEncoding encoding;
        TByteArray data;
        TByteArray ec;
    } cases[] = {
        {"01234567", u"01234567", qrAuto,
         Hex({0x10, 0x20, 0x0C, 0x56, 0x61, 0x80, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC,
              0x11, 0xEC}),
         Hex({0x53, 0x55, 0x97, 0x67, 0x10, 0x05, 0x84})},
        {"01234567 numeric", u"01234567", qrNumeric,
         Hex({0x10, 0x20, 0x0C, 0x56, 0x61, 0x80, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC,
              0x11, 0xEC}),
         Hex({0x53, 0x55, 0x97, 0x67, 0x10, 0x05, 0x84})},
        {"HELLO WORLD", u"HELLO WORLD", qrAuto,
         Hex({0x20, 0x5B, 0x0B, 0x78, 0xD1, 0x72, 0xDC, 0x4D, 0x43, 0x40, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC,
              0x11, 0xEC}),
         Hex({0xD1, 0xEF, 0xC4, 0xCF, 0x4E, 0xC3, 0x6D})},
        {"empty numeric",
         u"",
         qrNumeric,
         Hex({0x10, 0x00, 0x00, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11,
              0xEC, 0x11}),
         {}},
        {"empty auto",
         u"",
         qrAuto,
         Hex({0x40, 0x3E, 0xFB, 0xBB, 0xF0, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11,
              0xEC, 0x11}),
         {}},
        {"encoding 6",
         u"123",
         static_cast<TQRCodeEncoding>(6),
         Hex({0x40, 0x00, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC,
              0x11, 0xEC}),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = ReferenceEncode(c.text, c.encoding);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->Version, 1);
        EXPECT_EQ(r->DataCodewords, c.data);
        EXPECT_FALSE(r->EncoderError);
        // Version 1 has a single block, so its final stream is simply the data followed by the
        // error correction, without interleaving.
        TByteArray stream = c.data;
        if (!c.ec.empty()) {
            stream.insert(stream.end(), c.ec.begin(), c.ec.end());
            EXPECT_EQ(r->FinalCodewords, stream);
        }
        const TFast f = FastAssembly(c.text, c.encoding);
        EXPECT_EQ(f.S->Version, 1);
        EXPECT_EQ(f.Data(), c.data);
        // Compared in every case, so the two assemblies must agree on the error correction even
        // where ec is empty.
        EXPECT_EQ(f.Stream(), r->FinalCodewords);
    }
}

TEST(Codewords, VersionAtEveryCapacityBoundary) {
    // Most cases sit on either side of a limit. Version 1 holds 19 codewords, 152 bits: 41 digits
    // need 4 + 10 + 130 + 7 = 151, while 42 need 4 + 10 + 140 = 154 and move to version 2. In the
    // same way 25 alphanumeric characters take 4 + 9 + 132 + 6 = 151 bits and 26 take 156.
    struct Case {
        const char* name;
        std::u16string text;
        TQRCodeEncoding encoding;
        int32_t version;
    } cases[] = {
        {"41 digits", Repeat(u'7', 41), qrAuto, 1},
        {"42 digits", Repeat(u'7', 42), qrAuto, 2},
        {"552 digits", Repeat(u'1', 552), qrAuto, 9},
        {"553 digits", Repeat(u'1', 553), qrAuto, 10},
        {"17 bytes", Repeat(u'a', 17), qrAuto, 1},
        {"18 bytes", Repeat(u'a', 18), qrAuto, 2},
        {"25 alphanumeric", Repeat(u'A', 25), qrAuto, 1},
        {"26 alphanumeric", Repeat(u'A', 26), qrAuto, 2},
        {"2953 bytes", Repeat(u'a', 2953), qrAuto, 40},
        {"4296 alphanumeric", Repeat(u'Z', 4296), qrAuto, 40},
        {"7089 digits", Repeat(u'9', 7089), qrAuto, 40},
        {"2950 + BOM", Repeat(u'a', 2950), qrUTF8BOM, 40},
        {"984 euro signs, 2952 bytes", Repeat(u'\u20AC', 984), qrUTF8NoBOM, 40},
        // An odd alphanumeric count ends with one 6-bit character: texts that fill a
        // version to the bit, and texts that its last character makes one bit too long.
        {"47 alphanumeric, version 2 full", Repeat(u'A', 47), qrAuto, 2},
        {"335 alphanumeric, version 9 full", Repeat(u'B', 335), qrAuto, 9},
        {"1352 alphanumeric", Repeat(u'C', 1352), qrAuto, 21},
        {"1353 alphanumeric, one bit over version 21", Repeat(u'C', 1353), qrAuto, 22},
        {"1704 alphanumeric", Repeat(u'D', 1704), qrAlphanumeric, 24},
        {"1705 alphanumeric, one bit over version 24", Repeat(u'D', 1705), qrAlphanumeric, 25},
        {"3351 alphanumeric, version 35 full", Repeat(u'E', 3351), qrAuto, 35},
        // The same for the last digits: a final pair in 7 bits, a final digit in 4.
        {"127 digits", Repeat(u'3', 127), qrAuto, 3},
        {"128 digits, one bit over version 3", Repeat(u'3', 128), qrAuto, 4},
        {"322 digits, version 6 full", Repeat(u'4', 322), qrAuto, 6},
        {"1409 digits, one bit over version 16", Repeat(u'5', 1409), qrNumeric, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = ReferenceEncode(c.text, c.encoding);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->Version, c.version);
        EXPECT_FALSE(r->EncoderError);
        // Only the version is compared here; the codewords themselves are checked in the other
        // tests.
        EXPECT_EQ(FastAssembly(c.text, c.encoding).S->Version, c.version);
    }
}

// 41 digits leave one bit of version 1: a one-bit terminator and no pad codeword.
TEST(Codewords, ShortTerminatorWhenTheDataAlmostFills) {
    const TFast f = FastAssembly(Repeat(u'7', 41), qrAuto);
    ASSERT_EQ(f.S->Version, 1);
    auto r = ReferenceEncode(Repeat(u'7', 41), qrAuto);
    EXPECT_EQ(f.Data(), r->DataCodewords);
    // 4 + 10 + 13 * 10 + 7 = 151 bits: the last data bit is bit 150, then the single 0 bit.
    const TByteArray data = f.Data();
    ASSERT_EQ(data.size(), 19u);
    // The last codeword is made of the final pair 77, written in 7 bits as 1001101, and the
    // terminator bit 0, together 0x9A. Hence it is neither of the two pad values.
    EXPECT_EQ(data[18] & 0x01, 0);
    EXPECT_NE(data[18], 0xEC);
    EXPECT_NE(data[18], 0x11);
}

// The count field is written with the width of the final version: 10 bits at
// version 9, 12 at version 10 (numeric), and 16 against 8 for byte mode.
TEST(Codewords, CountFieldWidthFollowsTheSecondPass) {
    // The texts lie around the limit of version 9, which has 1856 data bits. 552 digits need 4 +
    // 10 + 1840 = 1854 and fit; 553 need 1858 and move to version 10, where the wider count field
    // applies. For bytes, 230 need 4 + 8 + 1840 = 1852 and 231 need 1860.
    struct Case {
        std::u16string text;
        int32_t version;
        int32_t countBits;
    } cases[] = {
        {Repeat(u'1', 552), 9, 10},
        {Repeat(u'1', 553), 10, 12},
        {Repeat(u'a', 230), 9, 8},
        {Repeat(u'a', 231), 10, 16},
    };
    for (const Case& c : cases) {
        const TFast f = FastAssembly(c.text, qrAuto);
        ASSERT_EQ(f.S->Version, c.version);
        TBitArray bits;
        // Four codewords are enough: the mode and the widest count field here take 4 + 16 = 20 of
        // their 32 bits.
        for (int32_t i = 0; i < 4; ++i) bits.AppendBits(f.S->Data[i], 8);
        int32_t count = 0;
        // Skips the 4 mode bits and reads the count with its highest bit first. A field written
        // with the width of another version would give a different number.
        for (int32_t i = 0; i < c.countBits; ++i) count = 2 * count + bits.Get(4 + i);
        EXPECT_EQ(count, static_cast<int32_t>(c.text.size())) << c.text.size() << " characters";
    }
    // 26/27: the 11-bit alphanumeric count of version 26 and the 13-bit count of version 27.
    auto v26 = TVersion::GetVersionForNumber(26);
    // The data capacity is what the error correction leaves of the total, here for level 1, the
    // same level the error test below passes to the encoder.
    const int32_t cap26 =
        v26->GetTotalCodewords() - v26->GetECBlocksForLevel(TErrorCorrectionLevel(1)).GetTotalECCodewords();
    // Takes off 4 mode bits and 11 count bits; each 11 bits then hold two characters, and a rest
    // of at least 6 holds one more. Version 26 has 1370 data codewords, so 10960 - 15 = 10945 bits
    // are exactly 995 pairs, or 1990 characters. One more character has no room and forces version
    // 27.
    const size_t most26 = static_cast<size_t>(((8 * cap26 - 4 - 11) / 11) * 2 + ((8 * cap26 - 4 - 11) % 11 >= 6));
    EXPECT_EQ(FastAssembly(Repeat(u'Q', most26), qrAuto).S->Version, 26);
    EXPECT_EQ(FastAssembly(Repeat(u'Q', most26 + 1), qrAuto).S->Version, 27);
    EXPECT_EQ(ReferenceEncode(Repeat(u'Q', most26 + 1), qrAuto)->Version, 27);
}

TEST(Codewords, NoVersionHoldsTheData) {
    struct Case {
        std::u16string text;
        TQRCodeEncoding encoding;
        const char* message;
    } cases[] = {
        {Repeat(u'a', 2954), qrAuto, "2954 bytes in byte mode, at most 2953 fit."},
        {Repeat(u'a', 2951), qrUTF8BOM, "2954 bytes in byte mode, at most 2953 fit."},
        {Repeat(u'Z', 4297), qrAuto, "4297 characters in alphanumeric mode, at most 4296 fit."},
        {Repeat(u'9', 7090), qrAuto, "7090 digits in numeric mode, at most 7089 fit."},
        {Repeat(u'9', 7090) + u"x", qrNumeric, "7090 digits in numeric mode, at most 7089 fit."},
        {Repeat(u'9', 100000), qrAuto, "100000 digits in numeric mode, at most 7089 fit."},
        {Repeat(u'\u20AC', 100000), qrUTF8BOM, "300003 bytes in byte mode, at most 2953 fit."},
        {Repeat(u'\u20AC', 984) + u"\xD800", qrUTF8NoBOM, "2955 bytes in byte mode, at most 2953 fit."},
        {Repeat(u'\u00E9', 2954) + u"\u20AC", qrISO88591, "2954 bytes in byte mode, at most 2953 fit."},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(ReferenceEncode(c.text, c.encoding));
        TEncoder encoder;
        TQRCode code;
        EXPECT_TRUE(TesseraTest::Throws<Varno::Common::Exception>(
            [&] { encoder.EncodeText(c.text, c.encoding, TErrorCorrectionLevel(1), code); },
            [&](const Varno::Common::Exception& e) {
                EXPECT_NE(dynamic_cast<const EQRCodeError*>(&e), nullptr);
                EXPECT_EQ(e.Message(), std::string("The text does not fit any QR code version: ") + c.message);
            }))
            << "no error for " << c.message;
        EXPECT_EQ(code.Matrix(), nullptr);
        EXPECT_EQ(code.Version(), -1);
    }
}
