// The opt-in symbol options: every level, version and mask against segno's
// grids (a black-box reference), the format information read back, zbar
// reading the symbols of every option, the version rules (minimum, fixed,
// boost), and default options giving the system's own symbol.

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "QrDecode.h"

#include "encoder/EncodeToGrid.h"
#include "encoder/FunctionPatterns.h"
#include "encoder/Mode.h"
#include "encoder/QRCodeError.h"
#include "encoder/VersionTable.h"
#include "foundation/strings/Utf16.h"

using namespace Varno::Common::QRCode;
using Varno::Common::Strings::PortableUtf16ToUtf8;

namespace {

struct TSymbol {
    std::vector<uint8_t> Cells; // side x side, row-major, 1 dark
    int32_t Side = 0;
    TSymbolInfo Info;
};

TSymbol Encode(const std::u16string& text, TQRCodeEncoding encoding, const TSymbolOptions& options) {
    TSymbol s;
    EncodeToGrid(text, encoding, options, s.Cells, s.Side, &s.Info);
    return s;
}

TSymbolOptions At(int32_t level, int32_t fixedVersion = 0, int32_t mask = -1) {
    TSymbolOptions o;
    o.Level = level;
    o.FixedVersion = fixedVersion;
    o.Mask = mask;
    return o;
}

std::optional<std::string> Decode(const TSymbol& s, bool binary = true) {
    constexpr int32_t scale = 3, zone = 4;
    const int32_t w = (s.Side + 2 * zone) * scale;
    std::vector<uint8_t> grey(static_cast<size_t>(w) * static_cast<size_t>(w), 255);
    for (int32_t y = 0; y < s.Side; ++y)
        for (int32_t x = 0; x < s.Side; ++x)
            if (s.Cells[static_cast<size_t>(y * s.Side + x)])
                for (int32_t dy = 0; dy < scale; ++dy)
                    for (int32_t dx = 0; dx < scale; ++dx)
                        grey[static_cast<size_t>(((y + zone) * scale + dy) * w + (x + zone) * scale + dx)] = 0;
    const auto found = Testing::DecodeQr(w, w, grey, binary);
    if (found.empty()) return std::nullopt;
    return found.front();
}

// The level and mask the format information names, from both copies (-1 when they differ).
std::pair<int32_t, int32_t> ReadFormat(const TSymbol& s) {
    uint32_t words[2] = {0, 0};
    for (int32_t copy = 0; copy < 2; ++copy)
        for (int32_t i = 0; i < 15; ++i) {
            const int32_t x = Fast::FormatX(i, copy, s.Side), y = Fast::FormatY(i, copy, s.Side);
            words[copy] |= static_cast<uint32_t>(s.Cells[static_cast<size_t>(y * s.Side + x)]) << i;
        }
    if (words[0] != words[1]) return {-1, -1};
    const uint32_t data = (words[0] ^ 0x5412) >> 10; // ISO/IEC 18004 7.9.1: the mask 101010000010010
    return {LevelOfFormatBits(static_cast<int32_t>(data >> 3)), static_cast<int32_t>(data & 7)};
}

int32_t DataBits(int32_t version, int32_t level) { return 8 * Detail::BlockLayout(version, level).DataCodewords; }

std::string Rows(const TSymbol& s) {
    std::string out;
    for (int32_t y = 0; y < s.Side; ++y) {
        if (y) out += '/';
        for (int32_t x = 0; x < s.Side; ++x) out += s.Cells[static_cast<size_t>(y * s.Side + x)] ? '1' : '0';
    }
    return out;
}

std::string Json(const std::string& utf8) {
    std::string out = "\"";
    for (unsigned char c : utf8) {
        if (c == '"' || c == '\\')
            out += std::string("\\") + static_cast<char>(c);
        else if (c < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
        } else
            out += static_cast<char>(c);
    }
    return out + "\"";
}

struct TSegnoCase {
    std::string Text; // ASCII or Latin-1 in UTF-8: the same bytes for segno's byte mode as for ours
    TQRCodeEncoding Encoding;
    const char* Mode;
};

// segno writes an extra 0x00 codeword where the terminator ends on a byte
// boundary before the capacity; those streams are left out of the comparison.
bool SegnoPadsDifferently(int64_t streamBits, int32_t capacityBits) {
    return streamBits + 4 < capacityBits && (streamBits + 4) % 8 == 0;
}

} // namespace

// Each level at versions across 1 to 40, at its capacity edges, with the
// automatic and a fixed mask: the grid equals segno's, module for module,
// the format information names the level and mask, and zbar reads it.
TEST(SymbolOptions, GridsEqualSegnosAtEveryLevel) {
    struct TCase {
        std::u16string Text;
        TSegnoCase Segno;
        int32_t Level, Version, Mask;
        int64_t Bits;
    };
    std::vector<TCase> cases;
    const char* letters = "lmqh";
    for (int32_t level = kLevelL; level <= kLevelH; ++level)
        for (int32_t version : {1, 2, 5, 7, 9, 10, 14, 21, 26, 27, 33, 40}) {
            // The largest number of digits, alphanumerics and bytes that fit, and a short text.
            const int32_t room = DataBits(version, level);
            const int32_t numericRoom = room - 4 - CountFieldWidth(qmNumeric, version);
            const int32_t digits = 3 * (numericRoom / 10) + (numericRoom % 10 >= 7 ? 2 : numericRoom % 10 >= 4 ? 1 : 0);
            const int32_t alphaRoom = room - 4 - CountFieldWidth(qmAlphanumeric, version);
            const int32_t alphas = 2 * (alphaRoom / 11) + (alphaRoom % 11 >= 6 ? 1 : 0);
            const int32_t bytes = (room - 4 - CountFieldWidth(qmByte, version)) / 8;
            std::string d, a, b;
            for (int32_t i = 0; i < digits; ++i) d += static_cast<char>('0' + (i * 7 + version) % 10);
            for (int32_t i = 0; i < alphas; ++i)
                a += "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:"[(i * 11 + level) % 45];
            for (int32_t i = 0; i < bytes; ++i) b += static_cast<char>('a' + (i * 5 + version) % 26);
            const auto bitsOf = [&](TMode m, int64_t n) {
                const int64_t data = m == qmNumeric        ? 10 * (n / 3) + (n % 3 == 2   ? 7
                                                                             : n % 3 == 1 ? 4
                                                                                          : 0)
                                     : m == qmAlphanumeric ? 11 * (n / 2) + 6 * (n % 2)
                                                           : 8 * n;
                return 4 + CountFieldWidth(m, version) + data;
            };
            const int32_t mask = (version + level) % 9 - 1; // -1 (automatic) and each of 0 .. 7 in turn
            cases.push_back({std::u16string(d.begin(), d.end()),
                             {d, qrNumeric, "numeric"},
                             level,
                             version,
                             mask,
                             bitsOf(qmNumeric, digits)});
            cases.push_back({std::u16string(a.begin(), a.end()),
                             {a, qrAlphanumeric, "alphanumeric"},
                             level,
                             version,
                             mask,
                             bitsOf(qmAlphanumeric, alphas)});
            cases.push_back({std::u16string(b.begin(), b.end()),
                             {b, qrISO88591, "byte"},
                             level,
                             version,
                             mask,
                             bitsOf(qmByte, bytes)});
            const std::string shortText = "Tessera " + std::to_string(version) + letters[level] + "\xC3\xA9";
            cases.push_back({u"Tessera " + Varno::Common::Strings::Utf8ToUtf16Lenient(std::to_string(version)) +
                                 static_cast<char16_t>(letters[level]) + u"\u00E9",
                             {shortText, qrISO88591, "byte"},
                             level,
                             version,
                             mask,
                             bitsOf(qmByte, 11 + (version > 9))});
        }
    // The automatic mask is this system's choice under its own penalty rules
    // (rule 4 weighs at most 1 point), not segno's: segno is given the mask chosen.
    std::string input;
    std::vector<const TCase*> compared;
    std::vector<int32_t> chosenMasks;
    for (const TCase& c : cases) {
        if (c.Bits > DataBits(c.Version, c.Level) || SegnoPadsDifferently(c.Bits, DataBits(c.Version, c.Level)))
            continue;
        compared.push_back(&c);
        chosenMasks.push_back(Encode(c.Text, c.Segno.Encoding, At(c.Level, c.Version, c.Mask)).Info.Mask);
        input += "{\"text\": " + Json(c.Segno.Text) + ", \"error\": \"" + letters[c.Level] +
                 "\", \"version\": " + std::to_string(c.Version) + ", \"mask\": " + std::to_string(chosenMasks.back()) +
                 ", \"mode\": \"" + c.Segno.Mode + "\"}\n";
    }
    ASSERT_GT(compared.size(), cases.size() / 2);
    const std::string inputPath = testing::TempDir() + "segno_cases.jsonl";
    FILE* f = std::fopen(inputPath.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(input.data(), 1, input.size(), f);
    std::fclose(f);
    FILE* pipe = popen((std::string(TESSERA_DEBIAN_PYTHON " " TESSERA_SEGNO_SCRIPT " < ") + inputPath).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::string> lines(1);
    for (int ch; (ch = std::fgetc(pipe)) != EOF;)
        if (ch == '\n')
            lines.emplace_back();
        else
            lines.back() += static_cast<char>(ch);
    ASSERT_EQ(pclose(pipe), 0) << "segno (python3-segno) must be installed";
    lines.pop_back();
    ASSERT_EQ(lines.size(), compared.size());
    for (size_t i = 0; i < compared.size(); ++i) {
        const TCase& c = *compared[i];
        const TSymbol s = Encode(c.Text, c.Segno.Encoding, At(c.Level, c.Version, c.Mask));
        ASSERT_EQ(s.Info.Mask, chosenMasks[i]);
        ASSERT_EQ(s.Info.Version, c.Version);
        EXPECT_EQ(Rows(s), lines[i]) << c.Segno.Mode << " " << c.Segno.Text.size() << " characters, version "
                                     << c.Version << "-" << LevelLetter(c.Level) << " mask " << c.Mask;
        EXPECT_EQ(ReadFormat(s), std::make_pair(c.Level, s.Info.Mask));
        if (c.Mask >= 0) EXPECT_EQ(s.Info.Mask, c.Mask);
        // And zbar reads back exactly the bytes (ISO-8859-1 for the byte texts).
        std::string bytes;
        for (char16_t ch : c.Text) bytes += static_cast<char>(ch);
        EXPECT_EQ(Decode(s), bytes) << c.Segno.Mode << ", version " << c.Version << "-" << LevelLetter(c.Level);
    }
}

// One character more than the capacity edge of each level does not fit the
// fixed version, and says so; the smallest version that holds it is the next.
TEST(SymbolOptions, FixedVersionFailsClearlyAndTheSmallestVersionMovesUp) {
    for (int32_t level = kLevelL; level <= kLevelH; ++level)
        for (int32_t version : {1, 9, 10, 26, 27, 39}) {
            const int32_t bytes = (DataBits(version, level) - 4 - CountFieldWidth(qmByte, version)) / 8;
            const std::u16string fits(static_cast<size_t>(bytes), u'x');
            TSymbolOptions smallest = At(level);
            EXPECT_EQ(Encode(fits, qrISO88591, smallest).Info.Version, version);
            EXPECT_EQ(Encode(fits, qrISO88591, At(level, version)).Info.Version, version);
            const std::u16string over = fits + u'x';
            EXPECT_EQ(Encode(over, qrISO88591, smallest).Info.Version, version + 1);
            try {
                Encode(over, qrISO88591, At(level, version));
                ADD_FAILURE() << "no error at version " << version;
            } catch (const EQRCodeError& e) {
                const std::string expected = "The text does not fit version " + std::to_string(version) + " at level " +
                                             LevelLetter(level) + ":";
                EXPECT_EQ(std::string(e.what()).substr(0, expected.size()), expected) << e.what();
            }
        }
    // Nothing at all fits: the level is named, and the most that fits is its own.
    try {
        Encode(std::u16string(3000, u'x'), qrISO88591, At(kLevelH));
        ADD_FAILURE();
    } catch (const EQRCodeError& e) {
        EXPECT_STREQ(e.what(), "The text does not fit any QR code version at level H: 3000 bytes in byte mode, at most "
                               "1273 fit.");
    }
    TSymbolOptions fromThirty = At(kLevelH);
    fromThirty.MinVersion = 30;
    try {
        Encode(std::u16string(1300, u'x'), qrISO88591, fromThirty);
        ADD_FAILURE();
    } catch (const EQRCodeError& e) {
        EXPECT_NE(std::string(e.what()).find("at level H"), std::string::npos) << e.what();
    }
}

TEST(SymbolOptions, MinimumVersionIsALowerBoundOnly) {
    TSymbolOptions o;
    const int32_t needs = Encode(std::u16string(300, u'a'), qrAuto, o).Info.Version;
    ASSERT_EQ(needs, 11);
    for (int32_t min : {1, 2, 9, 10, 11, 12, 27, 40}) {
        o.MinVersion = min;
        EXPECT_EQ(Encode(u"HELLO", qrAuto, o).Info.Version, min);
        // A text that needs version 11 uses 11 below that minimum.
        const TSymbol big = Encode(std::u16string(300, u'a'), qrAuto, o);
        EXPECT_EQ(big.Info.Version, min < needs ? needs : min);
        EXPECT_EQ(Decode(big), std::string(300, 'a'));
    }
}

// Boost: the highest level whose capacity at the chosen version still holds
// the stream, never lower than the level asked for, the version unchanged.
TEST(SymbolOptions, BoostTakesTheHighestLevelThatStillFits) {
    for (int32_t n : {1, 10, 14, 15, 16, 17, 25, 100, 500, 2900}) {
        const std::u16string text(static_cast<size_t>(n), u'q');
        for (int32_t level = kLevelL; level <= kLevelH; ++level) {
            TSymbolOptions o = At(level);
            if (8 * n + 20 > DataBits(40, level)) continue; // fits no version at this level
            const TSymbol plain = Encode(text, qrISO88591, o);
            o.BoostLevel = true;
            const TSymbol boosted = Encode(text, qrISO88591, o);
            ASSERT_EQ(boosted.Info.Version, plain.Info.Version);
            ASSERT_GE(boosted.Info.Level, level);
            const int32_t v = plain.Info.Version;
            const int64_t bits = 4 + CountFieldWidth(qmByte, v) + 8 * n;
            EXPECT_GE(DataBits(v, boosted.Info.Level), bits);
            if (boosted.Info.Level < kLevelH) EXPECT_LT(DataBits(v, boosted.Info.Level + 1), bits) << n;
            EXPECT_EQ(ReadFormat(boosted).first, boosted.Info.Level);
            EXPECT_EQ(Decode(boosted), std::string(static_cast<size_t>(n), 'q'));
        }
    }
}

// Every option decodes: levels, masks, minimum versions, ECI, optimal segments.
TEST(SymbolOptions, ZbarReadsTheSymbolOfEveryOption) {
    const std::u16string texts[] = {u"HELLO WORLD", u"https://example.com/item?id=12345678901234567890",
                                    u"caf\u00E9 cr\u00E8me", u"Gr\u00FC\u00DFe \u2603 aus K\u00F6ln",
                                    u"\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8 ABC 12345"};
    for (const std::u16string& text : texts)
        for (int32_t level = kLevelL; level <= kLevelH; ++level)
            for (int32_t variant = 0; variant < 4; ++variant) {
                TSymbolOptions o = At(level, 0, variant == 1 ? level * 2 : -1);
                o.MinVersion = variant == 2 ? 11 : 1;
                o.Eci = variant >= 2;
                o.OptimalSegments = variant == 3;
                const TSymbol s = Encode(text, qrAuto, o);
                const auto shown = Decode(s, false);
                ASSERT_TRUE(shown.has_value()) << PortableUtf16ToUtf8(text) << " variant " << variant;
                EXPECT_EQ(*shown, PortableUtf16ToUtf8(text))
                    << "level " << LevelLetter(level) << " variant " << variant;
                EXPECT_EQ(ReadFormat(s), std::make_pair(s.Info.Level, s.Info.Mask));
            }
}

// ECI replaces the BOM of UTF-8 byte data: the raw bytes carry no BOM and
// the info names the header; ISO-8859-1 text gets no header.
TEST(SymbolOptions, EciHeaderInsteadOfTheByteOrderMark) {
    TSymbolOptions eci;
    eci.Eci = true;
    const std::u16string wide = u"\u00C5ngstr\u00F6m \u20AC";
    const TSymbol plain = Encode(wide, qrAuto, TSymbolOptions());
    EXPECT_EQ(Decode(plain), "\xEF\xBB\xBF" + PortableUtf16ToUtf8(wide));
    for (TQRCodeEncoding encoding : {qrAuto, qrUTF8BOM, qrUTF8NoBOM}) {
        const TSymbol s = Encode(wide, encoding, eci);
        EXPECT_EQ(Decode(s), PortableUtf16ToUtf8(wide)) << encoding;
        EXPECT_EQ(s.Info.Modes, kModeBitByte | kModeBitEci);
    }
    const TSymbol latin = Encode(u"caf\u00E9", qrAuto, eci);
    EXPECT_EQ(latin.Info.Modes, kModeBitByte);
    EXPECT_EQ(Decode(latin), "caf\xE9");
}

// Default options through the options' path give the system's own symbol,
// and so do options that name the defaults; the info says what it is.
TEST(SymbolOptions, DefaultOptionsGiveTheSystemsSymbol) {
    const std::u16string texts[] = {u"",
                                    u"0",
                                    u"HELLO WORLD",
                                    u"hello",
                                    u"\u00FF\u00FE",
                                    u"\u3042",
                                    std::u16string(2953, u'z'),
                                    std::u16string(7089, u'7'),
                                    std::u16string(300, u'A')};
    for (const std::u16string& text : texts)
        for (uint8_t encoding = 0; encoding <= 6; ++encoding) {
            std::vector<uint8_t> system;
            int32_t side = 0;
            try {
                EncodeToGrid(text, static_cast<TQRCodeEncoding>(encoding), system, side);
            } catch (const EQRCodeError&) {
                EXPECT_THROW(Encode(text, static_cast<TQRCodeEncoding>(encoding), TSymbolOptions()), EQRCodeError);
                continue;
            }
            const TSymbol s = Encode(text, static_cast<TQRCodeEncoding>(encoding), TSymbolOptions());
            ASSERT_EQ(s.Cells, system) << text.size() << " characters, encoding " << int(encoding);
            EXPECT_EQ(s.Info.Version, (side - 17) / 4);
            EXPECT_EQ(s.Info.Level, kLevelL);
            EXPECT_EQ(ReadFormat(s), std::make_pair(kLevelL, s.Info.Mask));
            EXPECT_EQ(s.Info.Segments, 1);
        }
}
