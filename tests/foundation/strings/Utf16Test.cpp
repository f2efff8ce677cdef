// The one home of UTF-16 <-> UTF-8: the strict conversion that bindings use
// for callers' texts, the lenient one for the system's, and the conversion to
// UTF-8 that follows WideCharToMultiByte.

#include <gtest/gtest.h>

#include <string>

#include "foundation/strings/Utf16.h"

using Varno::Common::Strings::kValidUtf8;
using Varno::Common::Strings::PortableUtf16ToUtf8;
using Varno::Common::Strings::Utf16ToUtf8;
using Varno::Common::Strings::Utf8ToUtf16Lenient;
using Varno::Common::Strings::Utf8ToUtf16Strict;

TEST(Utf16, ValidUtf8RoundTripsStrictly) {
    const std::string text =
        "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBF\xF4\x8F\xBF\xBF"; // A é € 😀 U+FFFF U+10FFFF
    std::u16string units;
    ASSERT_EQ(Utf8ToUtf16Strict(text, units), kValidUtf8);
    EXPECT_EQ(units, (std::u16string{u'A', 0xE9, 0x20AC, 0xD83D, 0xDE00, 0xFFFF, 0xDBFF, 0xDFFF}));
    EXPECT_EQ(Utf16ToUtf8(units), text);
    EXPECT_EQ(Utf8ToUtf16Lenient(text), units);
}

// Each bad sequence: the offset the strict conversion reports, and what the
// lenient one makes of the same bytes.
TEST(Utf16, InvalidUtf8IsReportedStrictlyAndReplacedLeniently) {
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
    const std::u16string units = {u'a', 0xD800, u'b', 0xDC00, 0xDBFF};
    const std::string expected = "a\xEF\xBF\xBD"
                                 "b\xEF\xBF\xBD\xEF\xBF\xBD";
    EXPECT_EQ(Utf16ToUtf8(units), expected);
    EXPECT_EQ(PortableUtf16ToUtf8(units), expected);
    const std::u16string text = u"a\u00E9\u20AC\U0001F600";
    EXPECT_EQ(PortableUtf16ToUtf8(text), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
}
