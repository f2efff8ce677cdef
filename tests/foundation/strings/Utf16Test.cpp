#include <gtest/gtest.h>

#include "generator/TextConversion.h"

using namespace QRCodeGenerator;

TEST(TextConversion, ValidUtf8RoundTrips) {
    const std::string text = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBF\xF4\x8F\xBF\xBF"; // A é € 😀 U+FFFF U+10FFFF
    std::u16string units;
    ASSERT_EQ(Utf8ToUtf16(text, units), kValidUtf8);
    EXPECT_EQ(units, (std::u16string{u'A', 0xE9, 0x20AC, 0xD83D, 0xDE00, 0xFFFF, 0xDBFF, 0xDFFF}));
    EXPECT_EQ(Utf16ToUtf8(units), text);
}

TEST(TextConversion, InvalidUtf8ReportsTheOffsetOfTheBadSequence) {
    struct TCase {
        std::string Text;
        std::size_t Offset;
    } const cases[] = {
        {"ab\x80", 2},                 // lone continuation byte
        {"\xC0\xAF", 0},               // overlong '/'
        {"x\xE0\x80\xAF", 1},          // overlong three-byte form
        {"xy\xED\xA0\x80", 2},         // a surrogate encoded in UTF-8
        {"\xF4\x90\x80\x80", 0},       // above U+10FFFF
        {"\xF5\x80\x80\x80", 0},       // lead byte that never occurs
        {"ok\xE2\x82", 2},             // truncated at the end
        {"\xC3\x28", 0},               // continuation missing
        {"\xFF", 0},
    };
    for (const TCase& c : cases) {
        std::u16string units;
        EXPECT_EQ(Utf8ToUtf16(c.Text, units), c.Offset) << testing::PrintToString(c.Text);
    }
}

TEST(TextConversion, LoneSurrogatesBecomeReplacementCharacters) {
    const std::u16string units = {u'a', 0xD800, u'b', 0xDC00, 0xDBFF};
    EXPECT_EQ(Utf16ToUtf8(units), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(TextConversion, PathsKeepNonAsciiNames) {
    const std::string name = "d\xC3\xA9j\xC3\xA0/\xE2\x82\xAC.png";
    EXPECT_EQ(PathToUtf8(Utf8ToPath(name)), name);
}
