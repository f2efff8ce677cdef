// Byte mode under the UTF-8 encodings writes what WideCharToMultiByte makes on
// Windows and what the portable conversion makes elsewhere; pictures are only
// the same on both targets if the two agree. Run under Wine or Windows.

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "foundation/strings/Utf16.h"

using Varno::Common::Strings::PortableUtf16ToUtf8;
using Varno::Common::Strings::Utf16ToUtf8;

namespace {

std::string Hex(const std::string& bytes) {
    std::string out;
    char digits[4];
    for (unsigned char b : bytes) {
        std::snprintf(digits, sizeof digits, "%02X ", b);
        out += digits;
    }
    return out;
}

struct TKnownText {
    const char* Name;
    std::u16string Text;
    std::string Utf8;
};

void PrintTo(const TKnownText& c, std::ostream* out) { *out << c.Name; }

class Utf16ToUtf8Windows : public ::testing::TestWithParam<TKnownText> {};

// Known texts: plain, two- and three-byte forms, a pair, lone surrogates.
TEST_P(Utf16ToUtf8Windows, SystemAndPortableConversionsGiveTheKnownBytes) {
    const TKnownText& c = GetParam();
    EXPECT_EQ(Hex(Utf16ToUtf8(c.Text)), Hex(c.Utf8)) << "WideCharToMultiByte";
    EXPECT_EQ(Hex(PortableUtf16ToUtf8(c.Text)), Hex(c.Utf8)) << "portable";
}

INSTANTIATE_TEST_SUITE_P(
    , Utf16ToUtf8Windows,
    ::testing::Values(TKnownText{"Ascii", u"HELLO", "HELLO"}, TKnownText{"EAcute", u"\u00E9", "\xC3\xA9"},
                      TKnownText{"EuroSign", u"Ab\u20AC", "Ab\xE2\x82\xAC"},
                      TKnownText{"SurrogatePair", u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
                      TKnownText{"LoneHighSurrogate", std::u16string(1, u'\xD800') + u"x", "\xEF\xBF\xBDx"},
                      TKnownText{"LoneLowSurrogate", std::u16string(1, u'\xDC00'), "\xEF\xBF\xBD"},
                      TKnownText{"PairInTheWrongOrder", std::u16string{u'\xDC00', u'\xD800'},
                                 "\xEF\xBF\xBD\xEF\xBF\xBD"}),
    [](const auto& info) { return std::string(info.param.Name); });

// Random texts drawn mostly from the awkward ranges, with a fixed seed.
TEST(Utf16ToUtf8WindowsRandom, TwentyThousandRandomTextsConvertAlike) {
    std::mt19937 random(20261221);
    std::uniform_int_distribution<int> length(0, 40);
    std::uniform_int_distribution<int> kind(0, 4);
    std::uniform_int_distribution<int> unit(0, 0xFFFF);
    int mismatches = 0;
    std::string first;
    for (int round = 0; round < 20000; ++round) {
        std::u16string text;
        for (int i = length(random); i > 0; --i) {
            switch (kind(random)) {
            case 0: text.push_back(static_cast<char16_t>(0x20 + unit(random) % 0x5F)); break;
            case 1: text.push_back(static_cast<char16_t>(0xD800 + unit(random) % 0x400)); break;
            case 2: text.push_back(static_cast<char16_t>(0xDC00 + unit(random) % 0x400)); break;
            default: text.push_back(static_cast<char16_t>(unit(random))); break;
            }
        }
        const std::string system = Utf16ToUtf8(text);
        const std::string portable = PortableUtf16ToUtf8(text);
        if (system != portable && mismatches++ == 0) first = Hex(system) + "/ " + Hex(portable);
    }
    EXPECT_EQ(mismatches, 0) << "first: " << first;
}

} // namespace
