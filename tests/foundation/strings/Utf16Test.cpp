// The one home of UTF-16 <-> UTF-8: the strict conversion that bindings use
// for callers' texts, the lenient one for the system's, and the conversion to
// UTF-8 that follows WideCharToMultiByte.

#include <gtest/gtest.h>

#include <iconv.h>

#include <random>
#include <string>

#include "foundation/strings/Utf16.h"

using Varno::Common::Strings::kValidUtf8;
using Varno::Common::Strings::PortableUtf16ToUtf8;
using Varno::Common::Strings::Utf16ToUtf8;
using Varno::Common::Strings::Utf8ToUtf16Lenient;
using Varno::Common::Strings::Utf8ToUtf16Strict;

namespace {

// Takes each byte as a separate number, so none can merge with its neighbour as in a literal,
// where a \x escape swallows every hex digit that follows it.
std::string Utf8(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s.push_back(static_cast<char>(b));
    return s;
}

} // namespace

TEST(Utf16, ValidUtf8RoundTripsStrictly) {
    const std::string text =
        "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBF\xF4\x8F\xBF\xBF"; // A é € 😀 U+FFFF U+10FFFF
    std::u16string units;
    ASSERT_EQ(Utf8ToUtf16Strict(text, units), kValidUtf8);
    // U+1F600 becomes a pair: less 0x10000 it is 0xF600, whose upper ten bits 0x3D give 0xD83D and
    // whose lower ten bits 0x200 give 0xDE00. U+FFFF is valid and passes unchanged.
    EXPECT_EQ(units, (std::u16string{u'A', 0xE9, 0x20AC, 0xD83D, 0xDE00, 0xFFFF, 0xDBFF, 0xDFFF}));
    EXPECT_EQ(Utf16ToUtf8(units), text);
    EXPECT_EQ(Utf8ToUtf16Lenient(text), units);
}

// Each bad sequence: the offset the strict conversion reports, and what the
// lenient one makes of the same bytes.
TEST(Utf16, InvalidUtf8IsReportedStrictlyAndReplacedLeniently) {
    // Offset is where the bad sequence starts, not the byte that proves it bad: a text cut off
    // after "ok\xE2\x82" reports 2. In these cases the lenient result has one U+FFFD for the whole
    // bad sequence, but a byte that is valid by itself survives, such as the "(" after \xC3.
    struct TCase {
        std::string Text;
        std::size_t Offset;
        std::u16string Lenient;
    } const cases[] = {
        {"ab\x80", 2, u"ab\uFFFD"},         // lone continuation byte
        {"\xC0\xAF", 0, u"\uFFFD"},         // overlong '/'
        {"x\xE0\x80\xAF", 1, u"x\uFFFD"},   // overlong three-byte form
        {"xy\xED\xA0\x80", 2, u"xy\uFFFD"}, // a surrogate encoded in UTF-8
        {"\xF4\x90\x80\x80", 0, u"\uFFFD"}, // above U+10FFFF
        {"\xF5\x80\x80\x80", 0, u"\uFFFD"}, // lead byte that never occurs
        {"ok\xE2\x82", 2, u"ok\uFFFD"},     // truncated at the end
        {"\xC3\x28", 0, u"\uFFFD("},        // continuation missing
        {"\xFF", 0, u"\uFFFD"},
    };
    for (const TCase& c : cases) {
        std::u16string units;
        EXPECT_EQ(Utf8ToUtf16Strict(c.Text, units), c.Offset) << testing::PrintToString(c.Text);
        EXPECT_EQ(Utf8ToUtf16Lenient(c.Text), c.Lenient) << testing::PrintToString(c.Text);
    }
}

TEST(Utf16, LoneSurrogatesBecomeReplacementCharacters) {
    // None of the three surrogates has a partner: 0xD800 is followed by a letter, 0xDC00 comes
    // before 0xDBFF instead of after it, and 0xDBFF ends the text. Each becomes EF BF BD.
    const std::u16string units = {u'a', 0xD800, u'b', 0xDC00, 0xDBFF};
    const std::string expected = "a\xEF\xBF\xBD"
                                 "b\xEF\xBF\xBD\xEF\xBF\xBD";
    EXPECT_EQ(Utf16ToUtf8(units), expected);
    EXPECT_EQ(PortableUtf16ToUtf8(units), expected);
    const std::u16string text = u"a\u00E9\u20AC\U0001F600";
    EXPECT_EQ(PortableUtf16ToUtf8(text), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
}

TEST(Utf16, SurrogatesAndBoundaries) {
    // Covers the first and last code points of the two-byte, three-byte and paired ranges, then
    // broken pairs. With two highs and a low, only the first high is alone: it gives EF BF BD, and
    // the remaining pair gives U+10000 as F0 90 80 80.
    struct Case {
        const char* name;
        std::u16string text;
        std::string utf8;
    } cases[] = {
        {"empty", u"", ""},
        {"nul", std::u16string(1, u'\0'), std::string(1, '\0')},
        {"ascii", u"A~\u007F", "A~\x7F"},
        {"two bytes", u"\u0080\u07FF", Utf8({0xC2, 0x80, 0xDF, 0xBF})},
        {"three bytes", u"\u0800\uFFFF\uFFFD", Utf8({0xE0, 0xA0, 0x80, 0xEF, 0xBF, 0xBF, 0xEF, 0xBF, 0xBD})},
        {"pair", u"\U00010000\U0010FFFF", Utf8({0xF0, 0x90, 0x80, 0x80, 0xF4, 0x8F, 0xBF, 0xBF})},
        {"lone high",
         u"a\xD800"
         u"b",
         Utf8({0x61, 0xEF, 0xBF, 0xBD, 0x62})},
        {"lone low", u"\xDC00", Utf8({0xEF, 0xBF, 0xBD})},
        {"high at the end", u"x\xDBFF", Utf8({0x78, 0xEF, 0xBF, 0xBD})},
        {"reversed pair", u"\xDC00\xD800", Utf8({0xEF, 0xBF, 0xBD, 0xEF, 0xBF, 0xBD})},
        {"two highs then a low", u"\xD800\xD800\xDC00", Utf8({0xEF, 0xBF, 0xBD, 0xF0, 0x90, 0x80, 0x80})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PortableUtf16ToUtf8(c.text), c.utf8) << c.name;
        EXPECT_EQ(Utf16ToUtf8(c.text), c.utf8) << c.name;
    }
}

// Valid UTF-16 (any code point, pairs included) against glibc's iconv.
TEST(Utf16, AgreesWithIconvOnValidText) {
    // Naming the byte order makes iconv treat a leading U+FEFF as text and not as a byte order
    // mark.
    iconv_t cd = iconv_open("UTF-8", "UTF-16LE");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    // The fixed seed makes a failing round repeatable.
    std::mt19937 rng(1851);
    for (int32_t round = 0; round < 300; ++round) {
        std::u16string text;
        const int32_t n = 1 + static_cast<int32_t>(rng() % 40);
        for (int32_t i = 0; i < n; ++i) {
            // About one code point in four lies above U+FFFF and needs a pair; the largest
            // possible is 0x10000 + 0xFFFFF = 0x10FFFF.
            uint32_t cp = rng() % 4 == 0 ? 0x10000 + rng() % 0x100000 : rng() % 0x10000;
            // A lone surrogate is not valid UTF-16 and would make iconv fail, so "A" takes its
            // place.
            if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0x41;
            // Every third round keeps to code points below 0x100, which use only the one- and
            // two-byte forms.
            if (round % 3 == 0) cp %= 0x100;
            if (cp >= 0x10000) {
                // For U+10FFFF the difference is 0xFFFFF: its upper ten bits 0x3FF give 0xDBFF,
                // and its lower ten bits give 0xDFFF.
                text.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
                text.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
            } else {
                text.push_back(static_cast<char16_t>(cp));
            }
        }
        std::string le;
        for (char16_t u : text) {
            // Low byte first, to match UTF-16LE whatever the machine's own byte order is.
            le.push_back(static_cast<char>(u & 0xFF));
            le.push_back(static_cast<char>(u >> 8));
        }
        // This reserves four bytes per code unit, while a unit needs at most three in UTF-8, so
        // iconv cannot run out of room.
        std::string out(le.size() * 2 + 4, '\0');
        char* in = le.data();
        size_t inLeft = le.size();
        char* o = out.data();
        size_t outLeft = out.size();
        ASSERT_NE(iconv(cd, &in, &inLeft, &o, &outLeft), static_cast<size_t>(-1));
        // iconv lowers outLeft by what it writes. For 40 letters "A" the buffer has 164 bytes and
        // 124 stay unused, which leaves 40.
        out.resize(out.size() - outLeft);
        ASSERT_EQ(PortableUtf16ToUtf8(text), out) << "round " << round;
    }
    iconv_close(cd);
}
