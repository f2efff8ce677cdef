// FNC1 symbols: GS1's bracketed data to its element string (where the group
// separators go, and the message of each malformed field), the data
// codewords of FNC1 in first and second position against bit streams worked
// out by hand, and zbar reading the symbols back with the FNC1 it reports.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QrDecode.h"

#include "encoder/CodewordAssembly.h"
#include "encoder/EncodeToGrid.h"
#include "encoder/Fnc1.h"
#include "encoder/Gs1ElementString.h"
#include "encoder/Gs1Identifiers.h"
#include "encoder/VersionTable.h"

using namespace Varno::Common::QRCode;

namespace {

// Widens each char to one UTF-16 unit with no decoding, so it suits only 7-bit text: a byte from
// 0x80 up would not come out as its character. The string_view made from a literal ends at the
// first NUL.
std::u16string Ascii(std::string_view text) { return std::u16string(text.begin(), text.end()); }

// --- The bracketed form to the element string ---

struct TGs1Case {
    const char* Bracketed;
    // The literals are split right after "\x1D" where a hex digit follows, because a hex escape
    // takes in as many hex digits as it finds: "\x1D" joined to "21S9" would be read as the one
    // escape \x1D21.
    const char* ElementString; // "\x1D" is the group separator
};

// A field of fixed length, such as (01), (17) or (3103), ends by its length alone and gets no
// separator. One of variable length, such as (10) or (421), needs 0x1D to end it unless it is
// last. In the third case (10)L1 is therefore followed by 0x1D, while (21)S9 closes the string
// with none.
TEST(Gs1ElementString, SeparatorAfterEachVariableFieldButTheLast) {
    const TGs1Case cases[] = {
        {"(01)09521234543213(10)ABC", "0109521234543213"
                                      "10ABC"}, // fixed length: no separator after (01)
        {"(10)ABC(01)09521234543213", "10ABC\x1D"
                                      "0109521234543213"},
        {"(01)09521234543213(17)250101(10)L1(21)S9", "0109521234543213"
                                                     "17250101"
                                                     "10L1\x1D"
                                                     "21S9"},
        {"(00)106141411234567897(3103)000250", "00106141411234567897"
                                               "3103000250"},
        {"(3103)000250(90)x(91)y", "3103000250"
                                   "90x\x1D"
                                   "91y"},
        {"(414)0614141123452(8200)http://a.b/%20?c=1", "4140614141123452"
                                                       "8200http://a.b/%20?c=1"},
        {"(421)250AB-12(02)12345678901231(37)12", "421250AB-12\x1D"
                                                  "0212345678901231"
                                                  "3712"},
        {"(10)A)B", "10A)B"}, // a ")" in data is a character of the field
    };
    for (const TGs1Case& c : cases) {
        const Gs1::TElementString parsed = Gs1::ParseBracketed(c.Bracketed);
        // An empty Error is how the parser reports success. Checking it before the text makes a
        // rejected case show the parser's own message.
        EXPECT_EQ(parsed.Error, "") << c.Bracketed;
        EXPECT_EQ(parsed.Text, Ascii(c.ElementString)) << c.Bracketed;
    }
}

// The messages are compared whole, so a change of wording in the parser must be made here too.
// Positions count from 1: in "(10)A(21" the second bracket is character 6 of the input. For a
// fault inside a field the count restarts at its data, so the "A" in "(421)12AB" is character 3.
TEST(Gs1ElementString, MalformedDataNamesTheAiAndTheFault) {
    const struct {
        // A std::string and not a const char*, because the row with 21 letters is joined at run
        // time and needs an owner for its characters.
        std::string Bracketed;
        const char* Message;
    } cases[] = {
        {"", "GS1 data is empty: it is written as (AI)data..., e.g. (01)09521234543213."},
        {"01)09521234543213", "GS1 data starts with an AI in brackets, e.g. (01)09521234543213, not \"0\"."},
        {"(01", "GS1 data: the \"(\" at character 1 has no \")\"."},
        {"(10)A(21", "GS1 data: the \"(\" at character 6 has no \")\"."},
        {"(1)2", "GS1 data: \"(1)\" is no AI: an AI is two to four digits."},
        {"(0A)2", "GS1 data: \"(0A)\" is no AI: an AI is two to four digits."},
        {"(12345)2", "GS1 data: \"(12345)\" is no AI: an AI is two to four digits."},
        {"(05)1", "GS1 data: unknown AI (05)."},
        {"(3170)123456", "GS1 data: unknown AI (3170)."},
        {"(10)", "GS1 data: AI (10) has no data."},
        {"(10)(21)1", "GS1 data: AI (10) has no data."},
        {"(01)0952123454321", "GS1 data: AI (01) takes 14 characters, got 13."},
        {"(01)095212345432130", "GS1 data: AI (01) takes 14 characters, got 15."},
        {"(10)" + std::string(21, 'A'), "GS1 data: AI (10) takes at most 20 characters, got 21."},
        {"(421)12", "GS1 data: AI (421) takes at least 3 characters, got 2."},
        {"(01)0952123454321A", "GS1 data: AI (01) takes digits, got \"A\" at character 14."},
        {"(30)1x", "GS1 data: AI (30) takes digits, got \"x\" at character 2."},
        {"(421)12AB", "GS1 data: AI (421) takes digits in its first 3 characters, got \"A\" at character 3."},
        {"(10)AB C", "GS1 data: AI (10) cannot carry \" \" (character 3 of its data)."},
        {"(10)A#", "GS1 data: AI (10) cannot carry \"#\" (character 2 of its data)."},
        {"(10)A\x1D", "GS1 data: AI (10) cannot carry the byte 0x1D (character 2 of its data)."},
        {"(21)\xC3\xA9", "GS1 data: AI (21) cannot carry the byte 0xC3 (character 1 of its data)."},
        {"(01)09521234543214", "GS1 data: AI (01) has the check digit 4, the digits before it give 3."},
        {"(02)12345678901230", "GS1 data: AI (02) has the check digit 0, the digits before it give 1."},
        {"(00)106141411234567890", "GS1 data: AI (00) has the check digit 0, the digits before it give 7."},
        {"(414)0614141123450", "GS1 data: AI (414) has the check digit 0, the digits before it give 2."},
        // The first field is good: the second one's fault is reported.
        {"(01)09521234543213(17)2501", "GS1 data: AI (17) takes 6 characters, got 4."},
    };
    for (const auto& c : cases) {
        const Gs1::TElementString parsed = Gs1::ParseBracketed(c.Bracketed);
        EXPECT_EQ(parsed.Error, c.Message) << c.Bracketed;
        // A fault discards the whole result. In the last row (01) is good, yet its text must not
        // come back when (17) fails.
        EXPECT_TRUE(parsed.Text.empty()) << c.Bracketed;
    }
}

TEST(Gs1ElementString, CheckDigitOfKnownIdentifiers) {
    // The weights 3, 1, 3, 1 ... run from the rightmost digit. Here the weighted sum is 77, and 3
    // brings it up to 80, the next multiple of ten.
    EXPECT_EQ(Gs1::CheckDigitOf("0952123454321"), 3);     // GTIN-14 09521234543213
    EXPECT_EQ(Gs1::CheckDigitOf("10614141123456789"), 7); // SSCC 106141411234567897
    // Twelve digits, where the other inputs have 13 or 17: the leftmost digit now has weight 1 and
    // not 3, so weights counted from the left would fail here. The sum is 89, which gives 1.
    EXPECT_EQ(Gs1::CheckDigitOf("400638133393"), 1);      // EAN-13 4006381333931
    // A sum that is already a multiple of ten must give 0, not 10.
    EXPECT_EQ(Gs1::CheckDigitOf("0000000000000"), 0);
}

// Two digits stand for their own value, and a single letter for its ASCII code plus 100: 'a' is 97
// + 100 = 197 and 'Z' is 90 + 100 = 190. Any other text tried here gives -1, which cannot be
// mistaken for an indicator because 0 is a valid one.
TEST(Gs1ElementString, ApplicationIndicators) {
    EXPECT_EQ(ApplicationIndicatorOf("00"), 0);
    EXPECT_EQ(ApplicationIndicatorOf("99"), 99);
    EXPECT_EQ(ApplicationIndicatorOf("a"), 197);
    EXPECT_EQ(ApplicationIndicatorOf("Z"), 190);
    for (const char* bad : {"", "1", "100", "ab", "%", "0a"}) EXPECT_EQ(ApplicationIndicatorOf(bad), -1) << bad;
    EXPECT_TRUE(IsApplicationIndicator(165) && IsApplicationIndicator(222) && IsApplicationIndicator(0));
    // These values sit at the edges of the valid ranges: 0 to 99 for digits, 165 to 190 for 'A' to
    // 'Z' and 197 to 222 for 'a' to 'z'. The gap from 191 to 196 comes from the ASCII characters
    // between 'Z' and 'a'.
    for (int32_t bad : {-1, 100, 164, 191, 196, 223, 255}) EXPECT_FALSE(IsApplicationIndicator(bad)) << bad;
}

// --- Data codewords against streams worked out by hand ---

// The data codewords of version 1-L holding the bits (spaces ignored):
// terminator, zero bits to the byte, then the pad codewords EC 11 ...
std::vector<uint8_t> VersionOneCodewords(std::string bits) {
    // The spaces must go first, since the steps below take the string's length as the number of
    // bits.
    std::erase(bits, ' ');
    constexpr size_t kBytes = 19;
    // The terminator is four zeros, or fewer when less room is left. The bits must not exceed 152,
    // or the unsigned subtraction wraps round and four zeros are added regardless.
    bits.append(std::min<size_t>(4, 8 * kBytes - bits.size()), '0');
    // The outer remainder keeps a stream that already ends on a byte from gaining eight more
    // zeros. The first case below has 72 bits, 76 with the terminator and 80 after this line, so
    // 10 codewords.
    bits.append((8 - bits.size() % 8) % 8, '0');
    std::vector<uint8_t> out;
    for (size_t i = 0; i < bits.size(); i += 8)
        out.push_back(static_cast<uint8_t>(std::stoi(bits.substr(i, 8), nullptr, 2)));
    // The alternation counts from the first pad codeword and not from the position in the symbol,
    // so padding starts with 0xEC wherever the data ends. After 10 codewords of data, nine pads
    // follow.
    for (int k = 0; out.size() < kBytes; ++k) out.push_back(k % 2 == 0 ? 0xEC : 0x11);
    return out;
}

TEST(Fnc1Codewords, HeaderAndSegmentsAsWorkedOutByHand) {
    const struct {
        // The indicator reaches the bits only in second position, as eight bits behind the mode
        // 1001. First position writes the mode 0101 alone, so its rows leave the indicator 0.
        int32_t Fnc1, Indicator;
        const char* Text;
        const char* Bits;
    } cases[] = {
        // 0101, numeric count 16, 010 952 123 454 321 3.
        {kFnc1First, 0, "0109521234543213",
         "0101 0001 0000010000 0000001010 1110111000 0001111011 0111000110 0101000001 0011"},
        // The separator as '%' (38) in one alphanumeric segment: 10 AB C1 2% 21 XY Z.
        {kFnc1First, 0,
         "10ABC12\x1D"
         "21XYZ",
         "0101 0010 000001101 00000101101 00111001101 01000011101 00010000000 00001011011 10111101111 100011"},
        // The separator as the byte 0x1D in a byte segment, then a numeric segment: 211 2.
        {kFnc1First, 0,
         "10ab\x1D"
         "2112",
         "0101 0100 00000101 00110001 00110000 01100001 01100010 00011101 0001 0000000100 0011010011 0010"},
        // Second position, indicator 'a' (197); a literal '%' goes as the byte 0x25.
        {kFnc1Second, 197, "A%", "1001 11000101 0100 00000010 01000001 00100101"},
        // Second position, indicator 07.
        {kFnc1Second, 7, "123", "1001 00000111 0001 0000000011 0001111011"},
    };
    for (const auto& c : cases) {
        TSymbolOptions options;
        options.Fnc1 = c.Fnc1;
        options.ApplicationIndicator = c.Indicator;
        Fast::TCodewordStream stream;
        TSymbolInfo info;
        Fast::AssembleCodewords(Ascii(c.Text), qrAuto, options, stream, info);
        // The expected codewords are padded to the 19 of version 1-L, so a symbol of another
        // version could not be compared with them. The options keep their default level for the
        // same reason.
        ASSERT_EQ(stream.Version, 1) << c.Text;
        // Copying into a vector compares the number of data codewords along with their values.
        const std::vector<uint8_t> data(stream.Data, stream.Data + stream.NumDataBytes);
        EXPECT_EQ(data, VersionOneCodewords(c.Bits)) << c.Text;
    }
}

// The 41 digits make 13 groups of three at 10 bits and a last pair at 7, which is 137 bits. With
// the header the total is 155, over the 152 that version 1-L holds.
TEST(Fnc1Codewords, HeaderBitsCountTowardsTheVersion) {
    // 41 digits fill version 1-L exactly (4 + 10 + 137 = 151 of 152 bits);
    // the FNC1 header's 4 bits push them into version 2.
    const std::u16string digits(41, u'7');
    TSymbolOptions options;
    Fast::TCodewordStream stream;
    TSymbolInfo info;
    options.OptimalSegments = true;
    Fast::AssembleCodewords(digits, qrAuto, options, stream, info);
    EXPECT_EQ(info.Version, 1);
    // Nothing but this option differs between the two calls, so the larger version can come only
    // from the header. The stream and info are reused, and the second call has to overwrite what
    // the first left in them.
    options.Fnc1 = kFnc1First;
    Fast::AssembleCodewords(digits, qrAuto, options, stream, info);
    EXPECT_EQ(info.Version, 2);
}

// --- zbar reads the FNC1 and the separators ---

std::vector<Testing::TDecodedQr> Read(const std::u16string& text, const TSymbolOptions& options,
                                      TQRCodeEncoding encoding = qrAuto) {
    std::vector<uint8_t> cells;
    int32_t side = 0;
    // The grid comes back row by row, side cells to a row, with a nonzero cell for a dark module.
    EncodeToGrid(text, encoding, options, cells, side, nullptr);
    // Three pixels to a module, and the light margin of four modules that the QR standard asks for
    // round a symbol. Version 1 with its 21 modules becomes (21 + 8) * 3 = 87 pixels a side.
    constexpr int32_t scale = 3, zone = 4;
    const int32_t w = (side + 2 * zone) * scale;
    // The image starts out white, so only dark modules need painting and the margin stays light.
    std::vector<uint8_t> grey(static_cast<size_t>(w) * static_cast<size_t>(w), 255);
    // A module becomes a square of scale by scale pixels, shifted by the margin: module (0, 0)
    // starts at pixel (12, 12).
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x)
            if (cells[static_cast<size_t>(y * side + x)])
                for (int32_t dy = 0; dy < scale; ++dy)
                    for (int32_t dx = 0; dx < scale; ++dx)
                        grey[static_cast<size_t>(((y + zone) * scale + dy) * w + (x + zone) * scale + dx)] = 0;
    // The result is a list that may be empty when nothing is recognised, so callers check its size
    // before they index it.
    return Testing::DecodeQrSymbols(w, w, grey);
}

TEST(Fnc1Zbar, Gs1DataReadsBackWithItsSeparators) {
    const TGs1Case cases[] = {
        {"(01)09521234543213(10)ABC12(21)XYZ", "0109521234543213"
                                               "10ABC12\x1D"
                                               "21XYZ"},
        {"(10)ab(21)2112", "10ab\x1D"
                           "212112"},
        {"(10)AB%C(21)12%", "10AB%C\x1D"
                            "2112%"}, // a literal '%' stays one
        {"(00)106141411234567897(3103)000250(90)A-1(91)x/y", "00106141411234567897"
                                                             "3103000250"
                                                             "90A-1\x1D"
                                                             "91x/y"},
    };
    for (int32_t level = kLevelL; level <= kLevelH; level += 3)
        for (const TGs1Case& c : cases) {
            const Gs1::TElementString parsed = Gs1::ParseBracketed(c.Bracketed);
            // A failed parse leaves the text empty, so going on would only test an empty symbol.
            ASSERT_EQ(parsed.Error, "");
            TSymbolOptions options;
            options.Fnc1 = kFnc1First;
            options.Level = level;
            const auto found = Read(parsed.Text, options);
            ASSERT_EQ(found.size(), 1u) << c.Bracketed;
            // The two flags tell the positions apart: first position sets Gs1 and leaves Aim
            // clear, second position does the reverse.
            EXPECT_TRUE(found[0].Gs1) << c.Bracketed;
            EXPECT_FALSE(found[0].Aim) << c.Bracketed;
            // The separator must come back as 0x1D however the symbol carries it, be it '%' in an
            // alphanumeric segment or the byte itself.
            EXPECT_EQ(found[0].Data, c.ElementString) << c.Bracketed;
        }
}

TEST(Fnc1Zbar, SecondPositionReadsBackBehindItsIndicator) {
    const struct {
        // The numeric value as stored in the symbol. The reader turns it back into text: 165 is
        // 'A' (65 + 100), and 7 becomes the two characters "07".
        int32_t Indicator;
        const char* Text;
        const char* Read; // zbar puts the indicator first
    } cases[] = {
        {197, "AB%CD", "aAB%CD"},
        {165, "HELLO 123", "AHELLO 123"},
        {7, "123", "07123"},
        {99, "x\x1Dy", "99x\x1Dy"},
    };
    for (const auto& c : cases) {
        TSymbolOptions options;
        options.Fnc1 = kFnc1Second;
        options.ApplicationIndicator = c.Indicator;
        const auto found = Read(Ascii(c.Text), options);
        ASSERT_EQ(found.size(), 1u) << c.Text;
        EXPECT_TRUE(found[0].Aim) << c.Text;
        EXPECT_FALSE(found[0].Gs1) << c.Text;
        EXPECT_EQ(found[0].Data, c.Read) << c.Text;
    }
}

TEST(Fnc1Zbar, EncodingsBeyondTheNamedOnesKeepTheirFnc1) {
    // Encodings 6 .. 255 write one byte segment; the FNC1 header goes before it all the same.
    const auto encoding = static_cast<TQRCodeEncoding>(6);
    const std::u16string text = u"10ABC\x1D"
                                u"2112";
    // A read without FNC1 serves as the baseline, so the test need not assume how this encoding's
    // bytes come back as text.
    const auto plain = Read(text, TSymbolOptions{}, encoding);
    for (const int32_t fnc1 : {kFnc1First, kFnc1Second}) {
        TSymbolOptions options;
        options.Fnc1 = fnc1;
        // Set for both positions on purpose: in first position it must leave no trace, so "42" is
        // expected only in second.
        options.ApplicationIndicator = 42;
        const auto found = Read(text, options, encoding);
        ASSERT_EQ(found.size(), 1u);
        ASSERT_EQ(plain.size(), 1u);
        EXPECT_EQ(found[0].Gs1, fnc1 == kFnc1First);
        EXPECT_EQ(found[0].Aim, fnc1 == kFnc1Second);
        EXPECT_EQ(found[0].Data, (fnc1 == kFnc1Second ? "42" : "") + plain[0].Data);
    }
}

TEST(Fnc1Zbar, NumericAndAlphanumericEncodingsKeepSeparatorsAndPercent) {
    // Those encodings would drop the separator (or write '%' as one), so FNC1 data reads as ISO-8859-1.
    const std::u16string text = u"10AB%C\x1D"
                                u"2112";
    TSymbolOptions options;
    options.Fnc1 = kFnc1First;
    // Neither mode could hold this text as it is: numeric has no letters, and in an alphanumeric
    // segment under FNC1 a single '%' means the separator.
    for (const TQRCodeEncoding encoding : {qrNumeric, qrAlphanumeric}) {
        const auto found = Read(text, options, encoding);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_TRUE(found[0].Gs1);
        EXPECT_EQ(found[0].Data, "10AB%C\x1D"
                                 "2112")
            << encoding;
    }
}

TEST(Fnc1Zbar, NoFnc1ByDefault) {
    // The same text without FNC1: no modifier, and '%' and the separator are plain characters.
    for (const TSymbolOptions& options : {TSymbolOptions{}, [] {
                                              // The lambda is called on the spot, which puts both
                                              // sets of options in one list. The text has to read
                                              // back the same with and without OptimalSegments.
                                              TSymbolOptions o;
                                              o.OptimalSegments = true;
                                              return o;
                                          }()}) {
        const auto found = Read(Ascii("10AB%C\x1D"
                                      "21"),
                                options);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_FALSE(found[0].Gs1 || found[0].Aim);
        EXPECT_EQ(found[0].Data, "10AB%C\x1D"
                                 "21");
    }
}

} // namespace
