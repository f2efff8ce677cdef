// Structured append: the sequences against segno's (a black-box reference),
// zbar joining the symbols of one picture back into the text, the header read
// back from the data codewords of every symbol (position, total, the parity
// of the whole message), one version for all, and the refusals.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "QrDecode.h"

#include "encoder/CodewordAssembly.h"
#include "encoder/EncodeToGrid.h"
#include "encoder/QRCodeError.h"
#include "encoder/VersionTable.h"

using namespace Varno::Common::QRCode;

namespace {

struct TPart {
    std::vector<uint8_t> Cells; // side x side, row-major, 1 dark
    int32_t Side = 0;
    TSymbolInfo Info;
};

TSymbolOptions Append(int32_t count, int32_t level = kLevelL, int32_t mask = -1, int32_t fixedVersion = 0) {
    TSymbolOptions o;
    o.AppendCount = count;
    o.Level = level;
    o.Mask = mask;
    o.FixedVersion = fixedVersion;
    return o;
}

// Every part of the division, part 0 telling how many there are.
std::vector<TPart> Sequence(const std::u16string& text, TQRCodeEncoding encoding, TSymbolOptions options) {
    std::vector<TPart> parts;
    for (int32_t i = 0; i == 0 || i < parts.front().Info.AppendCount; ++i) {
        options.AppendIndex = i;
        TPart p;
        EncodeToGrid(text, encoding, options, p.Cells, p.Side, &p.Info);
        parts.push_back(std::move(p));
    }
    return parts;
}

std::string Rows(const TPart& p) {
    std::string out;
    for (int32_t y = 0; y < p.Side; ++y) {
        if (y) out += '/';
        for (int32_t x = 0; x < p.Side; ++x) out += p.Cells[static_cast<size_t>(y * p.Side + x)] ? '1' : '0';
    }
    return out;
}

// All parts side by side in one grey picture, as a reader sees a sequence.
std::vector<std::string> DecodeTogether(const std::vector<TPart>& parts, bool binary) {
    constexpr int32_t scale = 3, zone = 4;
    const int32_t cell = (parts.front().Side + 2 * zone) * scale;
    const int32_t w = cell * static_cast<int32_t>(parts.size()), h = cell;
    std::vector<uint8_t> grey(static_cast<size_t>(w) * static_cast<size_t>(h), 255);
    for (size_t k = 0; k < parts.size(); ++k)
        for (int32_t y = 0; y < parts[k].Side; ++y)
            for (int32_t x = 0; x < parts[k].Side; ++x)
                if (parts[k].Cells[static_cast<size_t>(y * parts[k].Side + x)])
                    for (int32_t dy = 0; dy < scale; ++dy)
                        for (int32_t dx = 0; dx < scale; ++dx)
                            grey[static_cast<size_t>(((y + zone) * scale + dy) * w + static_cast<int32_t>(k) * cell +
                                                     (x + zone) * scale + dx)] = 0;
    return Testing::DecodeQr(w, h, grey, binary);
}

// The first data bits of a part as the codewords carry them, read with a
// bit reader of the test's own.
struct THeader {
    int32_t Indicator, Position, TotalLess1, Parity, Mode;
};
THeader ReadHeader(const std::u16string& text, TQRCodeEncoding encoding, const TSymbolOptions& options) {
    Fast::TCodewordStream stream;
    TSymbolInfo info;
    Fast::AssembleCodewords(text, encoding, options, stream, info);
    int64_t at = 0;
    const auto bits = [&](int32_t n) {
        int32_t v = 0;
        for (int32_t i = 0; i < n; ++i, ++at) v = v << 1 | (stream.Data[at / 8] >> (7 - at % 8) & 1);
        return v;
    };
    THeader h{};
    h.Indicator = bits(4);
    h.Position = bits(4);
    h.TotalLess1 = bits(4);
    h.Parity = bits(8);
    h.Mode = bits(4);
    return h;
}

std::u16string Wide(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

std::string Json(const std::string& ascii) {
    std::string out = "\"";
    for (char c : ascii) out += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
    return out + "\"";
}

std::string Repeat(const std::string& unit, size_t length) {
    std::string out;
    while (out.size() < length) out += unit;
    out.resize(length);
    return out;
}

} // namespace

// Texts of each mode cut into 2 .. 16 symbols, with even and uneven parts,
// across the count-field groups, at each level and a fixed mask (segno's mask
// choice may differ from ours at equal penalties): every symbol equals segno's.
// No part's stream ends 4 bits short of a byte boundary below the capacity:
// segno writes an extra 0x00 codeword there.
TEST(StructuredAppend, SequencesEqualSegnos) {
    struct TCase {
        std::string Text;
        TQRCodeEncoding Encoding;
        const char* Mode;
        int32_t Count, Level, Mask, Version; // Count 0: the fewest symbols of Version
    };
    const std::vector<TCase> cases = {
        {"HELLO WORLD STRUCTURED APPEND 123", qrAuto, "alphanumeric", 2, kLevelL, 2, 0},
        {"ABCDEFGHIJ", qrAuto, "alphanumeric", 3, kLevelM, 5, 0},
        {Repeat("0123456789", 101), qrAuto, "numeric", 4, kLevelQ, 3, 0},
        {Repeat("Structured append, byte mode. ", 97), qrAuto, "byte", 5, kLevelL, 1, 0},
        {Repeat("x", 17), qrAuto, "byte", 16, kLevelH, 7, 0},
        {Repeat("Long text for big symbols; ", 1500), qrAuto, "byte", 16, kLevelL, 2, 0},
        {Repeat("A1B2C3 ", 600), qrAuto, "alphanumeric", 7, kLevelH, 6, 0},
        {Repeat("abc", 300), qrAuto, "byte", 0, kLevelL, 4, 5},
        {Repeat("9", 2000), qrAuto, "numeric", 0, kLevelM, 1, 10},
    };
    std::string input;
    const char letters[] = "LMQH";
    for (const TCase& c : cases)
        input += "{\"text\": " + Json(c.Text) + ", \"count\": " + std::to_string(c.Count) +
                 ", \"version\": " + std::to_string(c.Version) + ", \"error\": \"" + letters[c.Level] +
                 "\", \"mask\": " + std::to_string(c.Mask) + ", \"mode\": \"" + c.Mode + "\"}\n";
    const std::string inputPath = testing::TempDir() + "segno_sequences.jsonl";
    FILE* file = std::fopen(inputPath.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs(input.c_str(), file);
    std::fclose(file);
    FILE* pipe = popen((std::string(TESSERA_DEBIAN_PYTHON " " TESSERA_SEGNO_SEQUENCES " < ") + inputPath).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    ASSERT_EQ(pclose(pipe), 0) << "segno (python3-segno) must be installed";
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = output.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(output.substr(start, end - start));
    ASSERT_EQ(lines.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const TCase& c = cases[i];
        const auto parts = Sequence(Wide(c.Text), c.Encoding, Append(c.Count, c.Level, c.Mask, c.Version));
        std::string ours;
        for (const TPart& p : parts) ours += (ours.empty() ? "" : " ") + Rows(p);
        EXPECT_EQ(ours, lines[i]) << "case " << i << ": " << c.Mode << ", " << c.Text.size() << " characters in "
                                  << c.Count << " symbols (ours: " << parts.size() << " of version "
                                  << parts.front().Info.Version << ")";
    }
}

// zbar reads a sequence only from one picture that shows all its symbols,
// and gives the text they carry together: in every mode, in UTF-8 with a
// character cut between two symbols, and in the largest count.
TEST(StructuredAppend, ZbarJoinsTheSymbolsIntoTheText) {
    struct TCase {
        std::u16string Text;
        TQRCodeEncoding Encoding;
        int32_t Count;
        std::string Bytes; // what the symbols carry together
    };
    const std::vector<TCase> cases = {
        {u"HELLO WORLD STRUCTURED APPEND 123", qrAuto, 2, "HELLO WORLD STRUCTURED APPEND 123"},
        {u"31415926535897932384626433832795", qrAuto, 3, "31415926535897932384626433832795"},
        {u"Grüße aus Köln", qrISO88591, 4,
         "Gr\xFC\xDF"
         "e aus K\xF6ln"},
        // 8 bytes of UTF-8 in 3 symbols: 3, 3, 2, so that "é" (C3 A9) is cut in two.
        {u"abé€x", qrUTF8NoBOM, 3,
         "ab\xC3\xA9\xE2\x82\xAC"
         "x"},
        {u"sixteen symbols of one letter each", qrAuto, 16, "sixteen symbols of one letter each"},
    };
    for (const TCase& c : cases) {
        const auto parts = Sequence(c.Text, c.Encoding, Append(c.Count));
        ASSERT_EQ(parts.size(), static_cast<size_t>(c.Count));
        const auto found = DecodeTogether(parts, true);
        ASSERT_EQ(found.size(), 1u) << c.Bytes;
        EXPECT_EQ(found.front(), c.Bytes);
    }
}

// Every symbol's header, read back from its data codewords: the indicator
// 0011, its position, the total less one, and the XOR of every data byte of
// the whole message (the bytes in byte mode, the characters' codes in the
// other modes; the byte-order mark of utf-8-bom included); then the mode.
TEST(StructuredAppend, HeaderNamesPositionTotalAndParityOfTheWholeMessage) {
    struct TCase {
        std::u16string Text;
        TQRCodeEncoding Encoding;
        int32_t Count;
        std::string Bytes;
        int32_t Mode;
    };
    const std::vector<TCase> cases = {
        {u"ABCDEFGHIJ", qrAuto, 3, "ABCDEFGHIJ", 2},
        {u"0123456789012", qrAuto, 4, "0123456789012", 1},
        {u"12-34 x", qrNumeric, 2, "1234", 1}, // the characters numeric mode drops are not data
        {u"ünïcode ✓", qrUTF8BOM, 5,
         "\xEF\xBB\xBF\xC3\xBCn\xC3\xAF"
         "code \xE2\x9C\x93",
         4},
        {u"Latin-1 \u00FF\u00E9", qrISO88591, 2, "Latin-1 \xFF\xE9", 4},
        {std::u16string(16, u'z'), qrAuto, 16, std::string(16, 'z'), 4},
    };
    for (const TCase& c : cases) {
        uint8_t parity = 0;
        for (char b : c.Bytes) parity ^= static_cast<uint8_t>(b);
        for (int32_t i = 0; i < c.Count; ++i) {
            TSymbolOptions o = Append(c.Count);
            o.AppendIndex = i;
            const THeader h = ReadHeader(c.Text, c.Encoding, o);
            EXPECT_EQ(h.Indicator, 3);
            EXPECT_EQ(h.Position, i);
            EXPECT_EQ(h.TotalLess1, c.Count - 1);
            EXPECT_EQ(h.Parity, parity) << c.Bytes << ", part " << i;
            EXPECT_EQ(h.Mode, c.Mode);
        }
    }
}

// One version for all: the smallest that holds the longest part (the first),
// at the level, from the minimum on; the fewest symbols of a fixed version
// (or of version 40), counted to the edge where one more character needs one
// more symbol.
TEST(StructuredAppend, OneVersionForAllAndTheFewestSymbols) {
    // 2 x 17 bytes: each part needs 20 + 4 + 8 + 136 = 168 bits: version 2 at L holds 272, version 1 152.
    auto parts = Sequence(Wide(std::string(34, 'a')), qrAuto, Append(2));
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].Info.Version, 2);
    EXPECT_EQ(parts[1].Info.Version, 2);
    // 35 bytes: 18 + 17; the shorter part still takes the longer one's version.
    parts = Sequence(Wide(std::string(35, 'a')), qrAuto, Append(2, kLevelH));
    EXPECT_EQ(parts[0].Info.Version, parts[1].Info.Version);
    EXPECT_EQ(parts[1].Info.Level, kLevelH);

    TSymbolOptions minimum = Append(3);
    minimum.MinVersion = 7;
    EXPECT_EQ(Sequence(u"ABCDEF", qrAuto, minimum).back().Info.Version, 7);

    // Version 1 at L: 152 bits; a byte part of n bytes needs 32 + 8n: 15 bytes fill it.
    EXPECT_EQ(Sequence(Wide(std::string(45, 'q')), qrAuto, Append(0, kLevelL, -1, 1)).size(), 3u);
    EXPECT_EQ(Sequence(Wide(std::string(46, 'q')), qrAuto, Append(0, kLevelL, -1, 1)).size(), 4u);
    EXPECT_EQ(Sequence(Wide(std::string(240, 'q')), qrAuto, Append(0, kLevelL, -1, 1)).size(), 16u);
    // Without a fixed version, the fewest symbols of version 40 and then the smallest version for them.
    const auto one = Sequence(u"short", qrAuto, Append(0));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].Info.Version, 1);
    EXPECT_EQ(ReadHeader(u"short", qrAuto, Append(0)).TotalLess1, 0);
    EXPECT_EQ(Sequence(Wide(std::string(2954, 'q')), qrAuto, Append(0)).size(), 2u);
}

// What cannot be divided fails with a message that says why, never a symbol.
TEST(StructuredAppend, RefusesWhatCannotBeDivided) {
    struct TCase {
        std::u16string Text;
        TSymbolOptions Options;
        std::string Message;
        TQRCodeEncoding Encoding = qrAuto;
    };
    TSymbolOptions optimal = Append(2);
    optimal.OptimalSegments = true;
    TSymbolOptions eci = Append(2);
    eci.Eci = true;
    TSymbolOptions beyond = Append(3);
    beyond.AppendIndex = 3;
    const std::vector<TCase> cases = {
        {u"abc", Append(4), "The text is too short to be divided into 4 symbols: it has 3 bytes."},
        // (An empty text under auto carries the byte-order mark, as every symbol of it does.)
        {u"no digits", Append(0), "Structured append needs data: the text gives none to divide.", qrNumeric},
        {Wide(std::string(241, 'q')), Append(0, kLevelL, -1, 1),
         "The text does not fit 16 symbols of version 1 at level L: 241 bytes in byte mode; the largest part needs "
         "160 bits of data, the version holds 152."},
        {Wide(std::string(100, 'q')), Append(2, kLevelH, -1, 3),
         "The text does not fit 2 symbols of version 3 at level H: 100 bytes in byte mode; the largest part needs 432 "
         "bits of data, the version holds 208."},
        {Wide(std::string(16 * 2953 + 1, 'q')), Append(0),
         "The text does not fit 16 symbols of version 40 at level L: 47249 bytes in byte mode; the largest part "
         "needs 23672 bits of data, the version holds 23648."},
        {u"text", optimal,
         "Structured append writes one segment per symbol: it does not combine with optimal "
         "segments or the ECI header."},
        {u"text", eci,
         "Structured append writes one segment per symbol: it does not combine with optimal "
         "segments or the ECI header."},
        {u"ABCDEF", beyond, "The text is divided over 3 symbols: there is no part 3 (parts count from 0)."},
    };
    for (const TCase& c : cases) {
        std::vector<uint8_t> cells{7};
        int32_t side = -1;
        try {
            EncodeToGrid(c.Text, c.Encoding, c.Options, cells, side, nullptr);
            ADD_FAILURE() << "no error for: " << c.Message;
        } catch (const EQRCodeError& e) {
            EXPECT_EQ(std::string(e.what()), c.Message);
        }
        EXPECT_EQ(side, -1);
        EXPECT_EQ(cells, std::vector<uint8_t>{7});
    }
}
