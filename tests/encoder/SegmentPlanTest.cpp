// Optimal segments: the dynamic programme against a brute-force search over
// every segmentation of short texts, never longer than the one segment, the
// version never above libqrencode's for real texts (a black box, at the
// same level), and zbar reading the mixed symbols back to the text.

#include <gtest/gtest.h>
#include <qrencode.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "QrDecode.h"

#include "encoder/EncodeToGrid.h"
#include "encoder/SegmentPlan.h"
#include "encoder/ShiftJis.h"
#include "foundation/core/Exception.h"
#include "foundation/strings/Utf16.h"

using namespace Varno::Common::QRCode;
using namespace Varno::Common::QRCode::Fast;
using Varno::Common::Strings::PortableUtf16ToUtf8;
using Varno::Common::Strings::Utf8ToUtf16Lenient;

namespace {

// The bits of one segment, written out from ISO/IEC 18004 7.4 afresh; INT64_MAX
// when the mode cannot carry one of the characters.
int64_t SegmentCost(const TPlanText& t, size_t first, size_t end, TMode mode, int32_t version) {
    int64_t n = static_cast<int64_t>(end - first), bytes = 0;
    for (size_t i = first; i < end; ++i) {
        const TPlanChar& c = t.Chars[i];
        const bool ok = mode == qmNumeric        ? c.Digit >= 0
                        : mode == qmAlphanumeric ? c.Alphanumeric >= 0
                        : mode == qmKanji        ? c.Kanji >= 0
                                                 : c.ByteCount > 0;
        if (!ok) return INT64_MAX;
        bytes += c.ByteCount;
    }
    const int64_t header = 4 + CountFieldWidth(mode, version);
    switch (mode) {
    case qmNumeric: return header + 10 * (n / 3) + (n % 3 == 0 ? 0 : n % 3 == 1 ? 4 : 7);
    case qmAlphanumeric: return header + 11 * (n / 2) + 6 * (n % 2);
    case qmKanji: return header + 13 * n;
    default: return header + 8 * bytes;
    }
}

// Every cut of the text into runs, every mode for every run.
int64_t BruteForce(const TPlanText& t, size_t from, int32_t version, bool anyByte) {
    if (from == t.Chars.size()) return t.Eci && anyByte ? 12 : 0;
    int64_t best = INT64_MAX;
    for (size_t end = from + 1; end <= t.Chars.size(); ++end)
        for (TMode mode : {qmNumeric, qmAlphanumeric, qmByte, qmKanji}) {
            const int64_t cost = SegmentCost(t, from, end, mode, version);
            if (cost == INT64_MAX) continue;
            const int64_t rest = BruteForce(t, end, version, anyByte || mode == qmByte);
            if (rest != INT64_MAX && cost + rest < best) best = cost + rest;
        }
    return best;
}

std::u16string Utf16(const std::string& utf8) { return Utf8ToUtf16Lenient(utf8); }

// 41 when no version holds it.
int32_t VersionOf(const std::u16string& text, const TSymbolOptions& o, TQRCodeEncoding encoding = qrAuto) {
    std::vector<uint8_t> cells;
    int32_t side = 0;
    TSymbolInfo info;
    try {
        EncodeToGrid(text, encoding, o, cells, side, &info);
    } catch (const Varno::Common::Exception&) {
        return 41;
    }
    return info.Version;
}

std::string Decoded(const std::u16string& text, const TSymbolOptions& o, TQRCodeEncoding encoding = qrAuto) {
    std::vector<uint8_t> cells;
    int32_t side = 0;
    EncodeToGrid(text, encoding, o, cells, side, nullptr);
    constexpr int32_t scale = 3, zone = 4;
    const int32_t w = (side + 2 * zone) * scale;
    std::vector<uint8_t> grey(static_cast<size_t>(w) * static_cast<size_t>(w), 255);
    for (int32_t y = 0; y < w; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const int32_t my = y / scale - zone, mx = x / scale - zone;
            if (my >= 0 && mx >= 0 && my < side && mx < side && cells[static_cast<size_t>(my * side + mx)])
                grey[static_cast<size_t>(y * w + x)] = 0;
        }
    const auto found = Testing::DecodeQr(w, w, grey, false);
    return found.empty() ? std::string("(nothing decoded)") : found.front();
}

// Real texts of the kinds users encode: links with long digit runs, vCards,
// Wi-Fi settings, payment and shipping codes, Japanese text for Kanji.
const char* const kRealTexts[] = {
    "https://example.com/track?order=12345678901234567890&item=98765432109876543210",
    "HTTPS://EXAMPLE.COM/P/1234567890123456",
    "BEGIN:VCARD\nVERSION:3.0\nN:Doe;John\nFN:John Doe\nORG:Example Corp\nTEL;TYPE=WORK:+1-555-0100-1234\n"
    "EMAIL:john.doe@example.com\nADR:;;123 Main St;Springfield;IL;62701;USA\nEND:VCARD",
    "WIFI:S:HomeNetwork5G;T:WPA;P:correct horse battery staple 2024;H:false;;",
    "BCD\n002\n1\nSCT\nBICXXXXXX\nJohn Doe\nDE89370400440532013000\nEUR123.45\n\n\nInvoice 2024-000123",
    "1Z999AA10123456784 SHIPMENT 000000000000123456789012345678901234567890",
    "tel:+4930123456789",
    "MECARD:N:Doe,John;TEL:+15550100;EMAIL:john@example.com;;",
    "\xE6\x9D\xB1\xE4\xBA\xAC\xE9\x83\xBD\xE5\x8D\x83\xE4\xBB\xA3\xE7\x94\xB0\xE5\x8C\xBA\xE4\xB8\xB8\xE3\x81\xAE"
    "\xE5\x86\x85\xE4\xB8\x80\xE4\xB8\x81\xE7\x9B\xAE 100-0005",
    "\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF\xE4\xB8\x96\xE7\x95\x8C\xEF\xBC\x81\xE6\x97\xA5"
    "\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88\xE3\x81\xA7\xE3\x81\x99"
    "\xE3\x80\x82",
};

int32_t QrencodeVersion(const std::string& utf8, int32_t level) {
    const QRecLevel levels[] = {QR_ECLEVEL_L, QR_ECLEVEL_M, QR_ECLEVEL_Q, QR_ECLEVEL_H};
    QRcode* code = QRcode_encodeString(utf8.c_str(), 0, levels[level], QR_MODE_8, 1);
    if (!code) return 0;
    const int32_t version = code->version;
    QRcode_free(code);
    return version;
}

} // namespace

// Random short texts over digits, capitals, small letters, symbols, Kanji
// and characters beyond both: the plan's bits equal the brute-force minimum
// for every version group, with and without the ECI header, and equal what
// its own segments cost.
TEST(SegmentPlan, EqualsTheBruteForceOptimumOnShortTexts) {
    const std::u16string alphabet = u"0123456789ABZ $:a~\u00E9\u3042\u6F22\u30AB\uFF21\u20AC";
    std::mt19937 rng(2026);
    for (int32_t round = 0; round < 600; ++round) {
        std::u16string text;
        const size_t n = 1 + rng() % 8;
        // Runs, so that digit and letter stretches of several characters occur.
        while (text.size() < n) {
            const char16_t c = alphabet[rng() % alphabet.size()];
            text.append(1 + rng() % 4, c);
        }
        text.resize(n);
        for (TQRCodeEncoding encoding : {qrAuto, qrUTF8NoBOM, qrISO88591, qrAlphanumeric})
            for (bool eci : {false, true}) {
                const TPlanText t = MakePlanText(text, encoding, eci);
                for (int32_t group = 0; group < 3; ++group) {
                    const TSegmentPlan plan = OptimalPlan(t, group);
                    const int64_t best = t.Chars.empty() ? 0 : BruteForce(t, 0, FirstVersionOfGroup(group), false);
                    ASSERT_EQ(plan.Bits, best) << PortableUtf16ToUtf8(text) << " encoding " << encoding << " eci "
                                               << eci << " group " << group;
                    ASSERT_EQ(SegmentBits(plan.Segments, plan.Eci, group), plan.Bits);
                    ASSERT_EQ(plan.SearchBits, plan.Bits); // the search's costs are the writer's
                    int32_t covered = 0;
                    for (const TPlannedSegment& s : plan.Segments) {
                        ASSERT_EQ(s.First, covered);
                        covered += s.Length;
                        ASSERT_NE(SegmentCost(t, s.First, s.First + s.Length, s.Mode, 1), INT64_MAX);
                    }
                    ASSERT_EQ(covered, static_cast<int32_t>(t.Chars.size()));
                }
            }
    }
}

// Kanji mode's codes: the two ranges of ISO/IEC 18004 8.4.5 and their values.
TEST(SegmentPlan, KanjiValuesOfKnownCharacters) {
    EXPECT_EQ(KanjiValueOfCode(0x8140), 0);
    EXPECT_EQ(KanjiValueOfCode(0x935F), 0xD9F);  // the standard's example, 点
    EXPECT_EQ(KanjiValueOfCode(0xE4AA), 0x1AAA); // and 茗
    EXPECT_EQ(KanjiValueOfCode(0xEBBF), 0x1FFF); // the last code: the largest 13-bit value
    EXPECT_EQ(KanjiValue(u'\u70B9'), 0xD9F);
    EXPECT_EQ(KanjiValue(u'\u8317'), 0x1AAA);
    EXPECT_EQ(KanjiValue(u'\u3042'), KanjiValueOfCode(0x82A0)); // hiragana a
    EXPECT_EQ(KanjiValue(u'A'), -1);                            // single-byte in Shift JIS
    EXPECT_EQ(KanjiValue(u'\u00E9'), -1);                       // not in Shift JIS
}

// Never a longer stream, nor a larger version, than the one segment, at
// every level; the texts of the issue among them.
TEST(SegmentPlan, NeverLargerThanTheSingleSegment) {
    std::vector<std::u16string> texts = {u"a" + std::u16string(2000, u'9'), u"ABC" + std::u16string(300, u'1') + u"abc",
                                         u"", u"1", u"a"};
    for (const char* t : kRealTexts) texts.push_back(Utf16(t));
    const int32_t expectedSmall[2] = {20, 6}; // the two texts at level L (single: 33 and 11)
    for (int32_t level = kLevelL; level <= kLevelH; ++level)
        for (size_t i = 0; i < texts.size(); ++i) {
            TSymbolOptions single, optimal;
            single.Level = optimal.Level = level;
            optimal.OptimalSegments = true;
            const int32_t s = VersionOf(texts[i], single), o = VersionOf(texts[i], optimal);
            EXPECT_LE(o, s) << PortableUtf16ToUtf8(texts[i]).substr(0, 40);
            if (i < 2 && level == kLevelL) EXPECT_LE(o, expectedSmall[i]);
        }
}

// Never a larger version than libqrencode's own mode splitting at the same
// level, and zbar reads the mixed symbol back to the text.
TEST(SegmentPlan, NoLargerThanQrencodeAndZbarReadsIt) {
    std::vector<std::string> texts(std::begin(kRealTexts), std::end(kRealTexts));
    texts.push_back("a" + std::string(2000, '9'));
    texts.push_back("ABC" + std::string(300, '1') + "abc");
    for (int32_t level = kLevelL; level <= kLevelH; ++level)
        for (const std::string& text : texts) {
            TSymbolOptions o;
            o.Level = level;
            o.OptimalSegments = true;
            const std::u16string wide = Utf16(text);
            // With the ECI header the symbol carries no BOM, as libqrencode's carries none.
            o.Eci = true;
            const int32_t ours = VersionOf(wide, o);
            const int32_t theirs = QrencodeVersion(text, level);
            EXPECT_LE(ours, theirs > 0 ? theirs : 41) << text.substr(0, 40) << " level " << LevelLetter(level);
            if (ours > 40) continue;
            for (bool eci : {false, true}) {
                o.Eci = eci;
                EXPECT_EQ(Decoded(wide, o), text) << "level " << LevelLetter(level) << " eci " << eci;
                EXPECT_EQ(Decoded(wide, o, qrUTF8NoBOM), text)
                    << "no BOM, level " << LevelLetter(level) << " eci " << eci;
            }
        }
}
