// Mode choice, reduction of the text and the data bits of the segment, and
// the bytes of byte mode.

#include <gtest/gtest.h>

#include <random>

#include "encoder/reference/BitArray.h"
#include "encoder/Encoder.h"

using namespace Varno::Common::QRCode;

namespace {

using Groups = std::vector<std::pair<int32_t, int32_t>>; // (value, bits)

// The main test sends each text down the path the encoder uses: SelectMode picks the mode and may
// replace the encoding, KeepEncodable drops what that choice cannot express, and WriteSegmentData
// appends the data bits. The other tests call single steps directly, with counts, versions or
// characters that do not fit, and expect the error flag and no bits. Results are compared as
// strings of 0 and 1, which show the differing position when a check fails.
std::string BitString(const TBitArray& a) {
    std::string s;
    for (int32_t i = 0; i < a.GetSize(); ++i) s += a.Get(i) ? '1' : '0';
    return s;
}

// Expected groups are packed by the same AppendBits the encoder's output array uses, so a case can
// state values and widths: {12, 10}, {3, 4} becomes 00000011000011.
std::string BitString(const Groups& groups) {
    TBitArray a;
    for (auto [value, bits] : groups) a.AppendBits(value, bits);
    return BitString(a);
}

Groups Bytes(std::initializer_list<int32_t> bytes) {
    Groups g;
    for (int32_t b : bytes) g.push_back({b, 8});
    return g;
}

} // namespace

TEST(DataEncoding, ModeReductionCountAndData) {
    // Numeric data takes three digits in 10 bits, a rest of two in 7 and a rest of one in 4.
    // Alphanumeric data takes pairs as first * 45 + second in 11 bits and a single character in 6:
    // "AC" is 10 * 45 + 12 = 462, "-4" is 41 * 45 + 4 = 1849. With qrAuto, byte mode settles on
    // ISO 8859-1 when the text fits it and otherwise on UTF-8 with a byte order mark, which the
    // empty text gets too. Values outside the enumeration give byte mode with nothing kept.
    struct Case {
        const char* name;
        std::u16string text;
        TQRCodeEncoding encoding;
        TMode mode;
        TQRCodeEncoding encodingAfter;
        std::u16string kept;
        Groups data;
    } cases[] = {
        {"0123 auto", u"0123", qrAuto, qmNumeric, qrAuto, u"0123", {{12, 10}, {3, 4}}},
        {"AC-42 auto", u"AC-42", qrAuto, qmAlphanumeric, qrAuto, u"AC-42", {{462, 11}, {1849, 11}, {2, 6}}},
        {"A0 auto", u"A0", qrAuto, qmAlphanumeric, qrAuto, u"A0", {{450, 11}}},
        {"hello auto", u"hello", qrAuto, qmByte, qrISO88591, u"hello", Bytes({0x68, 0x65, 0x6C, 0x6C, 0x6F})},
        {"Ab euro auto", u"Ab\u20AC", qrAuto, qmByte, qrUTF8BOM, u"Ab\u20AC",
         Bytes({0xEF, 0xBB, 0xBF, 0x41, 0x62, 0xE2, 0x82, 0xAC})},
        {"empty auto", u"", qrAuto, qmByte, qrUTF8BOM, u"", Bytes({0xEF, 0xBB, 0xBF})},
        {"empty numeric", u"", qrNumeric, qmNumeric, qrNumeric, u"", {}},
        {"empty alphanumeric", u"", qrAlphanumeric, qmAlphanumeric, qrAlphanumeric, u"", {}},
        {"empty ISO", u"", qrISO88591, qmByte, qrISO88591, u"", {}},
        {"empty UTF-8", u"", qrUTF8NoBOM, qmByte, qrUTF8NoBOM, u"", {}},
        {"empty UTF-8 BOM", u"", qrUTF8BOM, qmByte, qrUTF8BOM, u"", Bytes({0xEF, 0xBB, 0xBF})},
        {"12-34 numeric", u"12-34", qrNumeric, qmNumeric, qrNumeric, u"1234", {{123, 10}, {4, 4}}},
        {"12345 numeric", u"12345", qrNumeric, qmNumeric, qrNumeric, u"12345", {{123, 10}, {45, 7}}},
        {"Hello World alphanumeric",
         u"Hello World",
         qrAlphanumeric,
         qmAlphanumeric,
         qrAlphanumeric,
         u"H W",
         {{17 * 45 + 36, 11}, {32, 6}}},
        {"a euro b ISO", u"a\u20ACb", qrISO88591, qmByte, qrISO88591, u"ab", Bytes({0x61, 0x62})},
        {"123 UTF-8 BOM", u"123", qrUTF8BOM, qmByte, qrUTF8BOM, u"123", Bytes({0xEF, 0xBB, 0xBF, 0x31, 0x32, 0x33})},
        {"e-acute UTF-8", u"\u00E9", qrUTF8NoBOM, qmByte, qrUTF8NoBOM, u"\u00E9", Bytes({0xC3, 0xA9})},
        {"e-acute auto", u"\u00E9", qrAuto, qmByte, qrISO88591, u"\u00E9", Bytes({0xE9})},
        {"astral UTF-8", u"\U0001F600", qrUTF8NoBOM, qmByte, qrUTF8NoBOM, u"\U0001F600",
         Bytes({0xF0, 0x9F, 0x98, 0x80})},
        {"astral ISO", u"x\U0001F600", qrISO88591, qmByte, qrISO88591, u"x", Bytes({0x78})},
        {"encoding 6", u"123", static_cast<TQRCodeEncoding>(6), qmByte, static_cast<TQRCodeEncoding>(6), u"", {}},
        {"encoding 255", u"abc", static_cast<TQRCodeEncoding>(255), qmByte, static_cast<TQRCodeEncoding>(255), u"", {}},
        {"digits and letters auto",
         u"12AB",
         qrAuto,
         qmAlphanumeric,
         qrAuto,
         u"12AB",
         {{1 * 45 + 2, 11}, {10 * 45 + 11, 11}}},
        {"lower case auto", u"Ab", qrAuto, qmByte, qrISO88591, u"Ab", Bytes({0x41, 0x62})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TEncoder encoder;
        // SelectMode changes its encoding argument in place, so it gets a copy, and the later
        // steps must receive the changed value rather than the one in the table.
        TQRCodeEncoding encoding = c.encoding;
        const TMode mode = encoder.SelectMode(c.text, encoding);
        EXPECT_EQ(mode, c.mode);
        EXPECT_EQ(encoding, c.encodingAfter);
        const std::u16string kept = TEncoder::KeepEncodable(c.text, mode, encoding);
        EXPECT_EQ(kept, c.kept);
        TBitArray bits;
        encoder.WriteSegmentData(kept, mode, bits, encoding);
        EXPECT_EQ(BitString(bits), BitString(c.data));
        // Dropped characters and unknown encodings are no error; they just shorten the data.
        EXPECT_FALSE(encoder.EncoderError());
    }
}

TEST(DataEncoding, AlphanumericTable) {
    // A character's position in this string is its value.
    const std::u16string chars = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";
    for (size_t i = 0; i < chars.size(); ++i) EXPECT_EQ(TEncoder::AlphanumericValue(chars[i]), static_cast<int32_t>(i));
    // Counting the valued characters below 0x200 shows that no others in that range are accepted.
    int32_t valued = 0;
    for (char16_t c = 0; c < 0x200; ++c) valued += TEncoder::AlphanumericValue(c) >= 0;
    EXPECT_EQ(valued, 45);
    EXPECT_EQ(TEncoder::AlphanumericValue(u'a'), -1);
    EXPECT_EQ(TEncoder::AlphanumericValue(u'_'), -1);
}

TEST(DataEncoding, HeaderAndCountField) {
    // The field width depends on mode and version: 5 alphanumeric characters take 9 bits at
    // version 9 and 11 at version 10. A count must fit its field, so 1023 is the largest for 10
    // bits and 1024 fails. A failed call appends nothing, as does version 0.
    struct Case {
        int32_t count, version;
        TMode mode;
        const char* bits;
        bool error;
    } cases[] = {
        {4, 1, qmNumeric, "0000000100", false},
        {5, 9, qmAlphanumeric, "000000101", false},
        {5, 10, qmAlphanumeric, "00000000101", false},
        {3, 27, qmByte, "0000000000000011", false},
        {1023, 9, qmNumeric, "1111111111", false},
        {1024, 9, qmNumeric, "", true},
        {256, 1, qmByte, "", true},
        {1, 0, qmByte, "", true},
    };
    for (auto c : cases) {
        // A new encoder for each case, so the flag read below can only come from this call.
        TEncoder encoder;
        TBitArray bits;
        encoder.WriteCharacterCount(c.count, c.version, c.mode, bits);
        EXPECT_EQ(BitString(bits), c.bits) << c.count << " at version " << c.version;
        EXPECT_EQ(encoder.EncoderError(), c.error);
    }
    TEncoder encoder;
    TBitArray header;
    // Each indicator takes four bits, 0100 for byte and 0010 for alphanumeric, and is appended
    // behind what the array already holds.
    encoder.WriteModeIndicator(qmByte, header);
    encoder.WriteModeIndicator(qmAlphanumeric, header);
    EXPECT_EQ(BitString(header), "01000010");
}

TEST(DataEncoding, InconsistentInputsSetTheErrorFlag) {
    TEncoder encoder;
    TBitArray bits;
    // KeepEncodable would have removed the lower case letter; passed in directly, it breaks the
    // precondition of WriteSegmentData.
    encoder.WriteSegmentData(u"a", qmAlphanumeric, bits, qrAlphanumeric);
    EXPECT_TRUE(encoder.EncoderError());
    EXPECT_EQ(bits.GetSize(), 0);
    // The second failure needs its own encoder, since the first one's flag is already set. The bit
    // array can be shared because neither call writes to it.
    TEncoder kanji;
    kanji.WriteSegmentData(u"x", qmKanji, bits, qrAuto);
    EXPECT_TRUE(kanji.EncoderError());
    EXPECT_EQ(bits.GetSize(), 0);
}
