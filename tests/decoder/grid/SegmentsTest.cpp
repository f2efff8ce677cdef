// The parse of the data segments and their text: symbols the encoder makes
// in every mode, with the byte order mark, the ECI header, Kanji, FNC1 and
// structured append; and symbols from bit streams written by hand for what
// the encoder never writes (other ECIs and their character sets, malformed
// data of every kind, the rules for data without an ECI).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GridFixtures.h"
#include "ModuleRows.h"

#include "decoder/grid/GridDecode.h"
#include "encoder/Fnc1.h"

using namespace Varno::Common;
using QRCode::Fast::TCodewordWriter;
using QRDecoder::DecodeGrid;
using QRDecoder::TGridFailure;
using QRDecoder::TSegmentMode;

namespace {

// --- Bit streams by hand ---

using TWrite = std::function<void(TCodewordWriter&)>;

// Writes an ECI header: mode 0111, then the designator in the shortest form that holds the value.
// Leading bits tell the reader its length: 0 for one byte, 10 for two, 110 for three. So 811799
// (0xC6317) goes out as 0xCC6317 in 24 bits. A longer form than needed has to be written with Put
// directly, as the two-byte ECI 26 case does.
void Eci(TCodewordWriter& w, uint32_t value) {
    w.Put(0x7, 4);
    // The limits are what fits beside the leading bits: 7 bits of value in one byte, 14 in two.
    // Values past 999999 are let through on purpose, so that a test can write 1000000.
    if (value < 128)
        w.Put(value, 8);
    else if (value < 16384)
        w.Put(0x8000 | value, 16);
    else
        w.Put(0xC00000 | value, 24);
}

// A byte segment of a symbol of versions 1 .. 9.
void Bytes(TCodewordWriter& w, std::string_view bytes) {
    w.Put(0x4, 4);
    // The count is of bytes, not characters, and has 8 bits, so the string must be no longer than
    // 255 bytes.
    w.Put(static_cast<uint32_t>(bytes.size()), 8);
    // The cast to uint8_t comes first because char may be signed: 0xE9 would otherwise widen to
    // 0xFFFFFFE9 and carry bits beyond the eight meant.
    for (const char c : bytes) w.Put(static_cast<uint8_t>(c), 8);
}

// Digits go in threes as 10-bit numbers, with a rest of two in 7 bits or of one in 4. The 10-bit
// count is that of versions 1 .. 9. Only digits may be passed, since std::stoi throws on a group
// that starts with anything it can't parse.
void Numeric(TCodewordWriter& w, std::string_view digits) {
    w.Put(0x1, 4);
    w.Put(static_cast<uint32_t>(digits.size()), 10);
    for (size_t i = 0; i < digits.size(); i += 3) {
        const std::string_view group = digits.substr(i, 3);
        // The width follows the group's length and not its value, which keeps leading zeros: "01"
        // is the value 1 in 7 bits, and the reader gets two digits back.
        w.Put(static_cast<uint32_t>(std::stoi(std::string(group))), group.size() == 3 ? 10 : group.size() == 2 ? 7 : 4);
    }
}

// A character's value is its position in the table, and a pair is 45 times the first plus the
// second in 11 bits: "A%" is 45 * 10 + 38 = 488. An odd last character takes 6 bits. Characters
// outside the table, small letters among them, must not be passed: find would give npos and a
// meaningless value.
void Alphanumeric(TCodewordWriter& w, std::string_view chars) {
    const std::string_view table = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";
    w.Put(0x2, 4);
    w.Put(static_cast<uint32_t>(chars.size()), 9);
    for (size_t i = 0; i < chars.size(); i += 2) {
        const auto v = static_cast<uint32_t>(table.find(chars[i]));
        if (i + 1 < chars.size())
            w.Put(45 * v + static_cast<uint32_t>(table.find(chars[i + 1])), 11);
        else
            w.Put(v, 6);
    }
}

// Builds the grid from the written bits and reads it with the decoder under test. The version must
// stay within 1 .. 9, because the writers above and the counts put by hand use the field widths of
// those versions.
QRDecoder::TGridResult ReadHandBuilt(const TWrite& write, int32_t version = 2) {
    return DecodeGrid(Testing::HandBuiltGrid(version, QRCode::kLevelL, 3, write));
}

// One stream that must read, with the text expected of it. Name is more than a label in the first
// test: its beginning also selects the symbol version.
struct TTextCase {
    const char* Name;
    TWrite Write;
    std::string Text; // UTF-8
};

// One stream that must be refused. It needs no expected text, as the cases share one outcome,
// BadData.
struct TFailureCase {
    const char* Name;
    TWrite Write;
};

} // namespace

// Without an ECI the byte segments are judged together: if each is UTF-8 they are read as UTF-8,
// and a single one that isn't turns them all into ISO-8859-1. That is why the same bytes C3 A9
// give one character in one case and two in another.
TEST(HandBuiltSegments, EciCharacterSetsAndTheRulesWithoutOne) {
    // The 13-bit Kanji values come from Shift JIS: subtract 0x8140 (0xC140 for the upper range),
    // then take the high byte times 0xC0 plus the low byte. For 0x935F that is 0x121F, so 0x12 *
    // 0xC0 + 0x1F = 0xD9F. For 0xE4AA it is 0x236A, which gives 0x1AAA. In the FNC1 case the pairs
    // are "A%", "%B" and "%C", so the doubled '%' straddles two pairs and can't be undone pair by
    // pair.
    const TTextCase cases[] = {
        {"ECI 3, one-byte designator", [](auto& w) { Eci(w, 3), Bytes(w, "\xE9t\xE9"); }, "\xC3\xA9t\xC3\xA9"},
        {"ECI 4, ISO-8859-2", [](auto& w) { Eci(w, 4), Bytes(w, "\xA3\xF3"); }, "\xC5\x81\xC3\xB3"},
        {"ECI 20, Shift JIS", [](auto& w) { Eci(w, 20), Bytes(w, "\x93\xFA\x96\x7B"); }, "\xE6\x97\xA5\xE6\x9C\xAC"},
        {"ECI 22, windows-1251", [](auto& w) { Eci(w, 22), Bytes(w, "\xC4\xE0"); }, "\xD0\x94\xD0\xB0"},
        {"ECI 24, windows-1256", [](auto& w) { Eci(w, 24), Bytes(w, "\xC7"); }, "\xD8\xA7"},
        {"ECI 25, UTF-16BE", [](auto& w) { Eci(w, 25), Bytes(w, std::string("\x00\x41\x20\xAC", 4)); },
         "A\xE2\x82\xAC"},
        {"ECI 26, two-byte designator", [](auto& w) { w.Put(0x7, 4), w.Put(0x8000 | 26, 16), Bytes(w, "\xC3\xA9"); },
         "\xC3\xA9"},
        {"ECI 170, ASCII", [](auto& w) { Eci(w, 170), Bytes(w, "abc"); }, "abc"},
        {"ECI 28, Big5", [](auto& w) { Eci(w, 28), Bytes(w, "\xA4\xA4"); }, "\xE4\xB8\xAD"},
        {"digits and letters read in the ECI's set too", [](auto& w) { Eci(w, 3), Numeric(w, "42"), Bytes(w, "\xFC"); },
         "42\xC3\xBC"},
        {"one ECI, then another", [](auto& w) { Eci(w, 3), Bytes(w, "\xE9"), Eci(w, 26), Bytes(w, "\xC3\xA9"); },
         "\xC3\xA9\xC3\xA9"},
        {"no ECI, UTF-8 across segments", [](auto& w) { Bytes(w, "\xC3\xA9"), Numeric(w, "12"), Bytes(w, "\xC3\xA9"); },
         "\xC3\xA9"
         "12\xC3\xA9"},
        {"no ECI, one segment no UTF-8: all ISO-8859-1", [](auto& w) { Bytes(w, "\xC3\xA9"), Bytes(w, "\xE9"); },
         "\xC3\x83\xC2\xA9\xC3\xA9"},
        {"no ECI, leading byte order mark dropped",
         [](auto& w) {
             // The literal is split because a hex escape takes every hex digit that follows:
             // "\xBFA" would be one oversized escape instead of the byte BF and the letter A.
             Bytes(w, "\xEF\xBB\xBF"
                      "A");
         },
         "A"},
        {"no ECI, byte order mark not leading kept",
         [](auto& w) {
             // The digit segment has already put "1" into the text, so the mark no longer stands
             // at its start and remains as a character.
             Numeric(w, "1"), Bytes(w, "\xEF\xBB\xBF"
                                       "A");
         },
         "1\xEF\xBB\xBF"
         "A"},
        {"Kanji 0x935F", [](auto& w) { w.Put(0x8, 4), w.Put(1, 8), w.Put(0xD9F, 13); }, "\xE7\x82\xB9"},
        {"Kanji of the upper range 0xE4AA", [](auto& w) { w.Put(0x8, 4), w.Put(1, 8), w.Put(0x1AAA, 13); },
         "\xE8\x8C\x97"},
        {"Kanji at the lower range's last lead byte, 0x9F40 and 0x9FFC",
         [](auto& w) { w.Put(0x8, 4), w.Put(2, 8), w.Put(0x1680, 13), w.Put(0x173C, 13); }, "\xE6\xAA\x97\xE6\xBB\x8C"},
        {"no ECI, byte order mark after Kanji kept",
         [](auto& w) {
             // The Kanji segment's own bytes, 93 5F, are no UTF-8, yet the byte segment after it
             // is still read as UTF-8. Kanji must therefore stay out of the test that chooses
             // between UTF-8 and ISO-8859-1.
             w.Put(0x8, 4), w.Put(1, 8), w.Put(0xD9F, 13),
                 Bytes(w, "\xEF\xBB\xBF"
                          "A");
         },
         "\xE7\x82\xB9\xEF\xBB\xBF"
         "A"},
        {"FNC1: '%' the separator, \"%%\" a '%'", [](auto& w) { w.Put(0x5, 4), Alphanumeric(w, "A%%B%C"); },
         "A%B\x1D"
         "C"},
        {"no FNC1: '%' as it is", [](auto& w) { Alphanumeric(w, "A%%B%C"); }, "A%%B%C"},
        {"terminator only", [](auto&) {}, ""},
        {"no terminator: 41 digits fill 1-L to 151 bits", [](auto& w) { Numeric(w, std::string(41, '7')); },
         std::string(41, '7')},
    };
    for (const TTextCase& c : cases) {
        // The last case needs version 1 at level L, with 19 data codewords or 152 bits. Its 41
        // digits take 4 + 10 + 13 * 10 + 7 = 151, which leaves one bit, too few for the four-bit
        // terminator. Renaming that case would move it to version 2, where it would no longer test
        // this.
        const int32_t version = std::string_view(c.Name).starts_with("no terminator") ? 1 : 2;
        const QRDecoder::TGridResult r = ReadHandBuilt(c.Write, version);
        ASSERT_TRUE(r.Symbol) << c.Name << ": failure " << static_cast<int>(r.Failure);
        EXPECT_EQ(r.Symbol->Text, c.Text) << c.Name;
        // This holds for the case read as ISO-8859-1 without an ECI too: the flag marks an ECI
        // that could not be honoured, not the choice made when there is none.
        for (const QRDecoder::TDecodedSegment& s : r.Symbol->Segments) EXPECT_FALSE(s.Latin1Fallback) << c.Name;
    }
}

// An ECI this reader does not know, or bytes its set has no character for:
// the bytes as ISO-8859-1, and the segments say so.
TEST(HandBuiltSegments, UnknownEciAndInvalidBytesShowAsLatin1) {
    // The fallback maps each byte to the character of the same number, so FF becomes U+00FF, which
    // is C3 BF in UTF-8. In the first case the digits after the bytes are flagged as well, because
    // the unknown ECI is still in force for them.
    const TTextCase cases[] = {
        {"ECI 811799, three-byte designator", [](auto& w) { Eci(w, 811799), Bytes(w, "\xE9"), Numeric(w, "5"); },
         "\xC3\xA9"
         "5"},
        {"ECI 26, no UTF-8", [](auto& w) { Eci(w, 26), Bytes(w, "a\xFF"); }, "a\xC3\xBF"},
        {"ECI 27, ASCII with a high byte", [](auto& w) { Eci(w, 27), Bytes(w, "\xE9"); }, "\xC3\xA9"},
    };
    for (const TTextCase& c : cases) {
        const QRDecoder::TGridResult r = ReadHandBuilt(c.Write);
        ASSERT_TRUE(r.Symbol) << c.Name;
        EXPECT_EQ(r.Symbol->Text, c.Text) << c.Name;
        // Fatal, since the lines below index the segments.
        ASSERT_GE(r.Symbol->Segments.size(), 2u);
        EXPECT_EQ(r.Symbol->Segments[0].Mode, TSegmentMode::Eci);
        EXPECT_FALSE(r.Symbol->Segments[0].Latin1Fallback) << c.Name;
        // Starts at 1 because segment 0 is the ECI header, which has no text of its own and isn't
        // flagged.
        for (size_t i = 1; i < r.Symbol->Segments.size(); ++i) {
            EXPECT_TRUE(r.Symbol->Segments[i].Latin1Fallback) << c.Name;
            EXPECT_EQ(r.Symbol->Segments[i].Eci, r.Symbol->Segments[0].Eci) << c.Name;
        }
    }
    // The loop compares the segments' ECI numbers with each other only. This pins the number
    // itself, so a three-byte designator that lost its high bits would show here.
    const QRDecoder::TGridResult r = ReadHandBuilt([](auto& w) { Eci(w, 811799), Bytes(w, "x"); });
    ASSERT_TRUE(r.Symbol);
    EXPECT_EQ(r.Symbol->Segments[0].Eci, 811799);
}

TEST(HandBuiltSegments, MalformedDataIsBadData) {
    // The counts past the end are measured against version 2 at level L, which holds 34 data
    // codewords or 272 bits: 60 bytes, 200 digits, 40 Kanji and 100 alphanumeric characters all
    // need more. The oversized values fit their fields but exceed what the characters can make,
    // such as 1000 in 10 bits or 2025 = 45 * 45 in 11. In the append byte 0x32, the high half is
    // position 3 counted from 0 and the low half is the total less one, so 3 parts end at position
    // 2.
    const TFailureCase cases[] = {
        {"mode 0110", [](auto& w) { w.Put(0x6, 4), w.Put(0xFF, 8); }},
        {"mode 1101 (Hanzi, not QR)", [](auto& w) { w.Put(0xD, 4), w.Put(0x1, 8), w.Put(0x1, 13); }},
        {"mode 1111", [](auto& w) { Bytes(w, "ok"), w.Put(0xF, 4); }},
        {"byte count past the end", [](auto& w) { w.Put(0x4, 4), w.Put(60, 8), w.Put(0x41, 8); }},
        {"numeric count past the end", [](auto& w) { w.Put(0x1, 4), w.Put(200, 10), w.Put(123, 10); }},
        {"Kanji count past the end", [](auto& w) { w.Put(0x8, 4), w.Put(40, 8), w.Put(0xD9F, 13); }},
        {"alphanumeric count past the end", [](auto& w) { w.Put(0x2, 4), w.Put(100, 9), w.Put(1, 11); }},
        {"three digits worth 1000", [](auto& w) { w.Put(0x1, 4), w.Put(3, 10), w.Put(1000, 10); }},
        {"two digits worth 100", [](auto& w) { w.Put(0x1, 4), w.Put(2, 10), w.Put(100, 7); }},
        {"one digit worth 10", [](auto& w) { w.Put(0x1, 4), w.Put(1, 10), w.Put(10, 4); }},
        {"an alphanumeric pair worth 2025", [](auto& w) { w.Put(0x2, 4), w.Put(2, 9), w.Put(2025, 11); }},
        {"one alphanumeric character worth 45", [](auto& w) { w.Put(0x2, 4), w.Put(1, 9), w.Put(45, 6); }},
        {"a Kanji code with no character (0x817F)", [](auto& w) { w.Put(0x8, 4), w.Put(1, 8), w.Put(0x3F, 13); }},
        {"ECI designator 111xxxxx", [](auto& w) { w.Put(0x7, 4), w.Put(0xE0, 8), Bytes(w, "x"); }},
        {"ECI past 999999", [](auto& w) { Eci(w, 1000000), Bytes(w, "x"); }},
        {"structured append twice",
         [](auto& w) { w.Put(0x3, 4), w.Put(0x01, 8), w.Put(0, 8), w.Put(0x3, 4), w.Put(0x01, 8), w.Put(0, 8); }},
        {"structured append after the data",
         [](auto& w) { Bytes(w, "x"), w.Put(0x3, 4), w.Put(0x01, 8), w.Put(0, 8); }},
        {"structured append position 3 of 3",
         [](auto& w) { w.Put(0x3, 4), w.Put(0x32, 8), w.Put(0, 8), Bytes(w, "x"); }},
        {"FNC1 twice", [](auto& w) { w.Put(0x5, 4), w.Put(0x5, 4), Numeric(w, "01"); }},
        {"FNC1 after the data", [](auto& w) { Numeric(w, "01"), w.Put(0x9, 4), w.Put(37, 8); }},
    };
    for (const TFailureCase& c : cases) {
        const QRDecoder::TGridResult r = ReadHandBuilt(c.Write);
        EXPECT_FALSE(r.Symbol) << c.Name << " read as " << (r.Symbol ? r.Symbol->Text : "");
        // The reason is checked besides the missing symbol, so that a grid refused at some other
        // stage doesn't pass for a parse error.
        EXPECT_EQ(r.Failure, TGridFailure::BadData) << c.Name;
    }
}

// The order of the headers matters: structured append and FNC1 must come before the data, or the
// symbol is refused, as the cases of malformed data show.
TEST(HandBuiltSegments, HeadersFillTheirFields) {
    const QRDecoder::TGridResult r = ReadHandBuilt([](auto& w) {
        // 0x13 splits into position 1, counted from 0, and 3, the total less one.
        w.Put(0x3, 4), w.Put(0x13, 8), w.Put(0x5A, 8); // position 1 of 4, parity 0x5A
        w.Put(0x9, 4), w.Put(37, 8);                   // FNC1 in second position, indicator 37
        Eci(w, 3), Bytes(w, "x"), Numeric(w, "12");
    });
    ASSERT_TRUE(r.Symbol);
    EXPECT_TRUE(r.Symbol->Append.Present);
    EXPECT_EQ(r.Symbol->Append.Index, 1);
    EXPECT_EQ(r.Symbol->Append.Total, 4);
    EXPECT_EQ(r.Symbol->Append.Parity, 0x5A);
    const std::vector<QRDecoder::TDecodedSegment>& s = r.Symbol->Segments;
    // Headers are listed as segments beside the data, so three headers and two data segments make
    // five.
    ASSERT_EQ(s.size(), 5u);
    EXPECT_EQ(s[0].Mode, TSegmentMode::StructuredAppend);
    EXPECT_EQ(s[1].Mode, TSegmentMode::Fnc1Second);
    EXPECT_EQ(s[1].ApplicationIndicator, 37);
    EXPECT_EQ(s[2].Mode, TSegmentMode::Eci);
    EXPECT_EQ(s[2].Eci, 3);
    EXPECT_EQ(s[3].Mode, TSegmentMode::Byte);
    EXPECT_EQ(s[3].Eci, 3);
    EXPECT_EQ(s[3].CharacterCount, 1);
    EXPECT_EQ(s[3].Bytes, "x");
    EXPECT_EQ(s[4].Mode, TSegmentMode::Numeric);
    EXPECT_EQ(s[4].CharacterCount, 2);
    EXPECT_EQ(s[4].Bytes, "12");
    // The symbol's bytes are those of the data segments joined in order; the headers add nothing
    // to them.
    EXPECT_EQ(r.Symbol->Bytes, "x12");
    EXPECT_EQ(r.Symbol->Text, "x12");
}

// --- Symbols the encoder makes ---

namespace {

// Encodes a text and reads it back. The check is EXPECT because GoogleTest's fatal assertions
// can't be used in a function that returns a value. After a failure the caller gets a default
// symbol and carries on, so callers assert on Segments before they index it.
QRDecoder::TDecodedSymbol ReadEncoded(const std::string& utf8, QRCode::TQRCodeEncoding encoding,
                                      const QRCode::TSymbolOptions& options) {
    const QRDecoder::TGridResult r = DecodeGrid(Testing::EncodedGrid(utf8, encoding, options));
    EXPECT_TRUE(r.Symbol) << utf8 << ": failure " << static_cast<int>(r.Failure);
    return r.Symbol.value_or(QRDecoder::TDecodedSymbol{});
}

// Eleven bytes in UTF-8. The euro sign is not in ISO-8859-1, so this text can't be carried in that
// set.
const std::string Euro = "Gr\xC3\xBC\xC3\x9F"
                         "e \xE2\x82\xAC"; // "Grüße €"

} // namespace

TEST(EncodedSegments, ByteOrderMarkIsDroppedFromTheTextOnly) {
    const QRDecoder::TDecodedSymbol s = ReadEncoded(Euro, QRCode::qrUTF8BOM, {});
    EXPECT_EQ(s.Text, Euro);
    EXPECT_EQ(s.Bytes, "\xEF\xBB\xBF" + Euro);
    ASSERT_EQ(s.Segments.size(), 1u);
    EXPECT_EQ(s.Segments[0].Mode, TSegmentMode::Byte);
    // For a byte segment the character count is the count of bytes, with the mark's three
    // included: 11 + 3 = 14.
    EXPECT_EQ(s.Segments[0].CharacterCount, static_cast<int32_t>(Euro.size()) + 3);
    // -1 stands for no ECI in force.
    EXPECT_EQ(s.Segments[0].Eci, -1);
    EXPECT_EQ(ReadEncoded(Euro, QRCode::qrUTF8NoBOM, {}).Text, Euro);
    // The single byte E9 is no valid UTF-8, so the reader settles on ISO-8859-1 without a header,
    // and the text on the next line comes out right.
    EXPECT_EQ(ReadEncoded("caf\xC3\xA9", QRCode::qrISO88591, {}).Bytes, "caf\xE9");
    EXPECT_EQ(ReadEncoded("caf\xC3\xA9", QRCode::qrISO88591, {}).Text, "caf\xC3\xA9");
}

TEST(EncodedSegments, EciHeaderNamesUtf8) {
    QRCode::TSymbolOptions o;
    o.Eci = true;
    const QRDecoder::TDecodedSymbol s = ReadEncoded(Euro, QRCode::qrUTF8BOM, o);
    EXPECT_EQ(s.Text, Euro);
    ASSERT_EQ(s.Segments.size(), 2u);
    EXPECT_EQ(s.Segments[0].Mode, TSegmentMode::Eci);
    EXPECT_EQ(s.Segments[0].Eci, 26);
    EXPECT_EQ(s.Segments[1].Mode, TSegmentMode::Byte);
    EXPECT_EQ(s.Segments[1].Eci, 26);
    // The encoding asks for a byte order mark, but with the ECI header naming the set the encoder
    // leaves it out, so the bytes are the plain text.
    EXPECT_EQ(s.Segments[1].Bytes, Euro);
}

TEST(EncodedSegments, MixedSegmentsWithKanji) {
    QRCode::TSymbolOptions o;
    o.OptimalSegments = true;
    o.Eci = true; // the encoder writes Kanji segments behind an ECI header only
    // "点茗 0123456789012 ABCDEFGHIJ abc": Kanji, numeric, alphanumeric and byte segments.
    const std::string text = "\xE7\x82\xB9\xE8\x8C\x97\xE7\x82\xB9\xE8\x8C\x97"
                             "0123456789012345ABCDEFGHIJKLMNOP abc";
    const QRDecoder::TDecodedSymbol s = ReadEncoded(text, QRCode::qrUTF8NoBOM, o);
    EXPECT_EQ(s.Text, text);
    bool kanji = false, numeric = false, alphanumeric = false;
    // How the text is cut is the encoder's choice, so the loop looks for the modes wherever they
    // occur and doesn't fix positions or the number of segments.
    for (const QRDecoder::TDecodedSegment& seg : s.Segments) {
        if (seg.Mode == TSegmentMode::Kanji) {
            kanji = true;
            // All four Kanji must share one segment; the count is of characters, while Bytes holds
            // two for each.
            EXPECT_EQ(seg.CharacterCount, 4);
            EXPECT_EQ(seg.Bytes, "\x93\x5F\xE4\xAA\x93\x5F\xE4\xAA"); // Shift JIS pairs
        }
        numeric |= seg.Mode == TSegmentMode::Numeric;
        alphanumeric |= seg.Mode == TSegmentMode::Alphanumeric;
    }
    EXPECT_TRUE(kanji) << s.Segments.size();
    EXPECT_TRUE(numeric) << s.Segments.size();
    EXPECT_TRUE(alphanumeric) << s.Segments.size();
}

TEST(EncodedSegments, Fnc1InFirstAndSecondPosition) {
    QRCode::TSymbolOptions o;
    o.Fnc1 = QRCode::kFnc1First;
    o.OptimalSegments = true;
    // The texts put the separator 0x1D beside digits, capitals, small letters and a literal '%'.
    // Alphanumeric mode has to write the separator as '%' and a real '%' doubled, while byte mode
    // can carry 0x1D as it is. The text must come back the same whichever modes the encoder picks.
    for (const std::string text : {"0109521234543213"
                                   "10ABC12\x1D"
                                   "21XYZ",
                                   "10ab\x1D"
                                   "2112",
                                   "10A%B\x1D"
                                   "21C"}) {
        const QRDecoder::TDecodedSymbol s = ReadEncoded(text, QRCode::qrAuto, o);
        EXPECT_EQ(s.Text, text);
        ASSERT_FALSE(s.Segments.empty());
        EXPECT_EQ(s.Segments[0].Mode, TSegmentMode::Fnc1First);
    }
    o.Fnc1 = QRCode::kFnc1Second;
    // An indicator is either a two-digit number or a letter's ASCII code plus 100, so 'a' becomes
    // 197. The reader returns that number and not the letter.
    for (const int32_t indicator : {7, 'a' + 100}) {
        o.ApplicationIndicator = indicator;
        const QRDecoder::TDecodedSymbol s = ReadEncoded("A%B\x1D"
                                                        "12",
                                                        QRCode::qrAuto, o);
        EXPECT_EQ(s.Text, "A%B\x1D"
                          "12");
        ASSERT_FALSE(s.Segments.empty());
        EXPECT_EQ(s.Segments[0].Mode, TSegmentMode::Fnc1Second);
        EXPECT_EQ(s.Segments[0].ApplicationIndicator, indicator);
    }
}

// Each part says where it stands and the parity of the whole message; the
// parts' texts in order are the text.
TEST(EncodedSegments, StructuredAppendParts) {
    const std::string text = "Structured append divides this text over several symbols of one version.";
    // 16 is the most a message can have, as position and total less one have four bits each.
    for (const int32_t count : {2, 3, 16}) {
        QRCode::TSymbolOptions o;
        o.AppendCount = count;
        std::string joined;
        int32_t parity = 0;
        // The parity is the XOR of the bytes of the whole message, so it is worked out once here
        // and is the same in every part. The text is ASCII, which makes its bytes the same in
        // UTF-8 and ISO-8859-1.
        for (const char c : text) parity ^= static_cast<uint8_t>(c);
        for (int32_t i = 0; i < count; ++i) {
            o.AppendIndex = i;
            // The encoder gets the whole text each time and AppendIndex selects the part. The
            // reader handles each symbol on its own, so joining them in order is left to the
            // caller.
            const QRDecoder::TDecodedSymbol s = ReadEncoded(text, QRCode::qrAuto, o);
            EXPECT_TRUE(s.Append.Present);
            EXPECT_EQ(s.Append.Index, i);
            EXPECT_EQ(s.Append.Total, count);
            EXPECT_EQ(s.Append.Parity, parity);
            ASSERT_FALSE(s.Segments.empty());
            EXPECT_EQ(s.Segments[0].Mode, TSegmentMode::StructuredAppend);
            joined += s.Text;
        }
        EXPECT_EQ(joined, text) << count;
    }
}

// Every assignment this reader knows has its converter (ASCII letters read
// as themselves in each); the gaps of the register (14, 19) are unknown.
TEST(HandBuiltSegments, EveryKnownEciHasItsConverter) {
    // 25 is left out of the list because UTF-16BE takes bytes in pairs: "AZ" would be the one
    // character U+415A. It has its own case in the first table.
    std::vector<int32_t> known = {170, 899};
    for (int32_t eci = 0; eci <= 30; ++eci)
        if (eci != 14 && eci != 19 && eci != 25) known.push_back(eci);
    for (const int32_t eci : known) {
        const QRDecoder::TGridResult r =
            ReadHandBuilt([eci](auto& w) { Eci(w, static_cast<uint32_t>(eci)), Bytes(w, "AZaz09 "); });
        ASSERT_TRUE(r.Symbol) << eci;
        EXPECT_EQ(r.Symbol->Text, "AZaz09 ") << eci;
        EXPECT_FALSE(r.Symbol->Segments.back().Latin1Fallback) << eci;
    }
    // Besides the two gaps, 31 lies just past the run of known numbers and 999 far from it. An
    // unknown ECI does not fail the symbol; it only flags the segments under it.
    for (const int32_t eci : {14, 19, 31, 999}) {
        const QRDecoder::TGridResult r =
            ReadHandBuilt([eci](auto& w) { Eci(w, static_cast<uint32_t>(eci)), Bytes(w, "AZ"); });
        ASSERT_TRUE(r.Symbol) << eci;
        EXPECT_TRUE(r.Symbol->Segments.back().Latin1Fallback) << eci;
    }
}

// The symbol that the C API's, Python's and tessera-read's tests read for the
// segments' fallback flag, as tests/decoder/fixtures/latin1-fallback.txt holds
// it: these modules, from this bit stream. One segment under UTF-8 reads in
// it, the next under an ECI with no character set here shows as ISO-8859-1.
TEST(HandBuiltSegments, TheLatin1FallbackFixtureIsItsBitStream) {
    // The version, the level, the argument 3 and the stream all shape the modules, so a change to
    // any of them means the text file must change too. ECI 1000 is above 127 and takes a two-byte
    // designator.
    const QRDecoder::TModuleGrid grid = Testing::HandBuiltGrid(
        1, QRCode::kLevelL, 3, [](auto& w) { Eci(w, 26), Bytes(w, "\xC3\xBC"), Eci(w, 1000), Bytes(w, "\xE9"); });
    std::vector<std::string> rows(static_cast<size_t>(grid.Side));
    for (int32_t y = 0; y < grid.Side; ++y)
        for (int32_t x = 0; x < grid.Side; ++x)
            rows[static_cast<size_t>(y)] += grid.Dark[static_cast<size_t>(y * grid.Side + x)] ? 'X' : '.';
    // Compares whole rows, 'X' for a dark module and '.' for a light one, so a single differing
    // module fails.
    EXPECT_EQ(TesseraTest::ReadModuleRows(TESSERA_DECODER_FIXTURES "/latin1-fallback.txt"), rows);

    const QRDecoder::TGridResult r = DecodeGrid(grid);
    ASSERT_TRUE(r.Symbol);
    EXPECT_EQ(r.Symbol->Text, "\xC3\xBC\xC3\xA9"); // "üé"
    ASSERT_EQ(r.Symbol->Segments.size(), 4u);
    // Only the last segment is flagged: both ECI headers stay clear, and so do the bytes under ECI
    // 26, which are valid UTF-8.
    const bool fallback[] = {false, false, false, true};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(r.Symbol->Segments[i].Latin1Fallback, fallback[i]) << i;
}
