#include <gtest/gtest.h>

#include <string>

#include "foundation/commonstrings/CommonStrings.h"
#include "foundation/strings/Utf16.h"

using Varno::Common::Strings::CommonStrings;
using Varno::Common::Strings::rfIgnoreCase;
using Varno::Common::Strings::rfNone;
using Varno::Common::Strings::rfReplaceAll;
using Varno::Common::Strings::TReplaceFlags;
using Varno::Common::Strings::Utf16ToUtf8;

namespace {
// Readable failure output for UTF-16 texts.
std::string U8(const std::u16string& s) { return Utf16ToUtf8(s); }
} // namespace

TEST(CommonStrings, FormatSize) {
    struct TCase {
        uint64_t Size;
        const char16_t* Expected;
    };
    const TCase cases[] = {
        {0, u"no data"},
        {1, u"1 byte(s)"},
        {1023, u"1023 byte(s)"},
        {1024, u"1.00 KB"},
        {1536, u"1.50 KB"},
        {1152, u"1.13 KB"},       // 1.125: half away from zero
        {0xFFFFF, u"1024.00 KB"}, // just below 1 MiB: still KB, rounded up
        {1048576, u"1.00 MB"},
        {1048576 * 10 + 5 * 10486, u"10.05 MB"},
        {0x40000000, u"1.00 GB"},
        {0x10000000000, u"1.00 TB"},
        {0xFFFFFFFFFFFFFFFF, u"16777216.00 TB"},
    };
    for (const TCase& c : cases) EXPECT_EQ(U8(CommonStrings::FormatSize(c.Size, u'.')), U8(c.Expected)) << c.Size;
    EXPECT_EQ(U8(CommonStrings::FormatSize(1536, u',')), "1,50 KB");
    // The process's own separator: the C locale of a test process has a point.
    EXPECT_EQ(U8(CommonStrings::FormatSize(1536)), "1.50 KB");
}

TEST(CommonStrings, IntToBinary) {
    struct TCase {
        int64_t Value;
        int32_t Digits;
        const char16_t* Expected;
    };
    const TCase cases[] = {
        {5, 0, u"101"},
        {5, 8, u"00000101"},
        {5, 2, u"101"}, // digits below the length add nothing
        {0, 0, u""},
        {0, 3, u"000"},
        {-1, 0, u""}, // negative values have no digits of their own
        {-6, 4, u"0000"},
        {1, -5, u"1"},
        {INT64_MAX, 0, u"111111111111111111111111111111111111111111111111111111111111111"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(U8(CommonStrings::IntToBinary(c.Value, c.Digits)), U8(c.Expected)) << c.Value << "/" << c.Digits;
}

TEST(CommonStrings, StringReplace) {
    struct TCase {
        const char16_t* S;
        const char16_t* Old;
        const char16_t* New;
        TReplaceFlags Flags;
        const char16_t* Expected;
    };
    const TCase cases[] = {
        // The process report's indentation: every line break gains two blanks.
        {u"a\r\nb\r\n", u"\r\n", u"\r\n  ", rfReplaceAll, u"a\r\n  b\r\n  "},
        {u"a\r\nb\r\n", u"\r\n", u"\r\n  ", rfNone, u"a\r\n  b\r\n"},
        {u"abc", u"", u"x", rfReplaceAll, u"abc"}, // empty old pattern: unchanged
        {u"", u"a", u"b", rfReplaceAll, u""},
        {u"abcabc", u"abc", u"", rfReplaceAll, u""}, // removal
        {u"xabcx", u"abc", u"", rfNone, u"xx"},
        {u"aaaa", u"aa", u"b", rfReplaceAll, u"bb"}, // matches do not overlap
        {u"aaa", u"aa", u"a", rfReplaceAll, u"aa"},
        {u"aaa", u"a", u"aa", rfReplaceAll, u"aaaaaa"}, // the new text is not searched again
        // Same length: overwritten in place.
        {u"one two one", u"one", u"ONE", rfReplaceAll, u"ONE two ONE"},
        {u"one two one", u"one", u"ONE", rfNone, u"ONE two one"},
        // A replacement that forms the pattern again with what follows is not searched again.
        {u"abb", u"ab", u"ba", rfReplaceAll, u"bab"},
        {u"ABB", u"ab", u"ba", rfReplaceAll | rfIgnoreCase, u"baB"},
        {u"aabb", u"ab", u"a", rfReplaceAll, u"aab"},
        // Case: sensitive unless asked otherwise.
        {u"Abc abc ABC", u"abc", u"x", rfReplaceAll, u"Abc x ABC"},
        {u"Abc abc ABC", u"abc", u"x", rfReplaceAll | rfIgnoreCase, u"x x x"},
        {u"Abc abc ABC", u"aBC", u"xyz", rfIgnoreCase, u"xyz abc ABC"},
        {u"\u00C9t\u00E9 \u00E9T\u00C9", u"\u00E9t\u00E9", u"-", rfReplaceAll | rfIgnoreCase, u"- -"},
        {u"no match here", u"xyz", u"abcd", rfReplaceAll, u"no match here"},
        {u"end", u"d", u"dd", rfReplaceAll, u"endd"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(U8(CommonStrings::StringReplace(c.S, c.Old, c.New, c.Flags)), U8(c.Expected))
            << U8(c.S) << " / " << U8(c.Old) << " -> " << U8(c.New);
}

TEST(CommonStrings, StringReplaceManyPieces) {
    // Enough matches to make the "Patterns" list grow many times.
    std::u16string text;
    std::u16string expected;
    for (int i = 0; i < 5000; ++i) {
        text += u"line\r\n";
        expected += u"line\r\n  ";
    }
    EXPECT_EQ(CommonStrings::StringReplace(text, u"\r\n", u"\r\n  ", rfReplaceAll), expected);
}

TEST(CommonStrings, SearchStringBuf) {
    const std::u16string buffer = u"xxAbcabcXYz\u00C9";
    const char16_t* buf = buffer.data();
    const auto len = static_cast<int64_t>(buffer.size());
    struct TCase {
        const char16_t* Pattern;
        bool CaseSensitive;
        int64_t Expected; // index, -1 for none
    };
    const TCase cases[] = {
        {u"abc", true, 5},
        {u"abc", false, 2},
        {u"ABC", true, -1},
        {u"c", true, 4},
        {u"C", false, 4},
        {u"y", false, 9},
        {u"Y", true, 9},
        {u"xyz", false, 8},
        {u"xyz", true, -1},
        {u"xx", false, 0},
        {u"z\u00E9", false, 10}, // case mapping beyond ASCII
        {u"", false, -1},
        {u"xxAbcabcXYz\u00C9!", false, -1}, // longer than the buffer
        {u"xxAbcabcXYz\u00C9", true, 0},
    };
    for (const TCase& c : cases) {
        const char16_t* found = CommonStrings::SearchStringBuf(buf, len, c.Pattern, c.CaseSensitive);
        EXPECT_EQ(found == nullptr ? -1 : found - buf, c.Expected) << U8(c.Pattern) << " " << c.CaseSensitive;
    }
    EXPECT_EQ(CommonStrings::SearchStringBuf(nullptr, 5, u"a", true), nullptr);
    EXPECT_EQ(CommonStrings::SearchStringBuf(buf, 0, u"x", true), nullptr);
    // Final sigma has no upper-case form of its own: it meets sigma in upper case.
    const std::u16string greek = u"\u039F\u0394\u039F\u03A3 \u03BF\u03B4\u03BF\u03C3";
    EXPECT_EQ(CommonStrings::SearchStringBuf(greek.data(), static_cast<int64_t>(greek.size()),
                                             u"\u03BF\u03B4\u03BF\u03C2", false),
              greek.data());
    // Only bufLen code units are searched.
    EXPECT_EQ(CommonStrings::SearchStringBuf(buf, 4, u"abc", false), nullptr);
}

TEST(CommonStrings, CaseMappingAndComparison) {
    EXPECT_EQ(CommonStrings::LowerCaseChar(u'A'), u'a');
    EXPECT_EQ(CommonStrings::UpperCaseChar(u'\u00E9'), u'\u00C9');
    EXPECT_EQ(CommonStrings::LowerCaseChar(u'\u0394'), u'\u03B4');
    EXPECT_EQ(CommonStrings::UpperCaseChar(u'1'), u'1');
    EXPECT_EQ(CommonStrings::UpperCaseChar(u'\xD83D'), u'\xD83D'); // a surrogate half is no letter
    EXPECT_EQ(U8(CommonStrings::UpperCase(u"stra\u00DFe 1")), U8(u"STRA\u00DFE 1"));
    EXPECT_EQ(CommonStrings::CompareText(u"abc", u"ABC", true), 0);
    EXPECT_NE(CommonStrings::CompareText(u"abc", u"ABC", false), 0);
    EXPECT_LT(CommonStrings::CompareText(u"abc", u"abd", false), 0);
    EXPECT_GT(CommonStrings::CompareText(u"b", u"a\u00E9", true), 0);
    EXPECT_LT(CommonStrings::CompareText(std::u16string(u"a\0b", 3), std::u16string(u"a\0c", 3), false), 0);
}
