// Micro QR symbols: every version, level and mask against segno's grids (a
// black-box reference) at each mode's capacity edge; the mask choice against
// an independent edge scorer; every symbol read back by a small reader of its
// own (format BCH, unmasking, placement order, Reed-Solomon syndromes, the
// data bits); the smallest version, the fall-back to QR and the errors.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "SegnoLines.h"
#include "encoder/EncodeToGrid.h"
#include "encoder/QRCodeError.h"

using namespace Varno::Common::QRCode;

namespace {

struct TSymbol {
    std::vector<uint8_t> Cells; // side x side, row-major, 1 dark
    int32_t Side = 0;
    TSymbolInfo Info;
    bool Dark(int32_t x, int32_t y) const { return Cells[static_cast<size_t>(y * Side + x)] != 0; }
};

TSymbolOptions Micro(int32_t level, int32_t fixedVersion = 0, int32_t mask = -1, int32_t how = kMicroOn) {
    TSymbolOptions o;
    o.Micro = how;
    o.Level = level;
    o.FixedVersion = fixedVersion;
    o.Mask = mask;
    return o;
}

TSymbol Encode(const std::string& text, TQRCodeEncoding encoding, const TSymbolOptions& options) {
    TSymbol s;
    EncodeToGrid(std::u16string(text.begin(), text.end()), encoding, options, s.Cells, s.Side, &s.Info);
    return s;
}

// The character capacities of ISO/IEC 18004 Table 7 (Micro QR rows), by
// version M1 .. M4, level L, M, Q and mode numeric, alphanumeric, byte; 0: none.
constexpr int32_t kCapacity[4][3][3] = {
    {{5, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    {{10, 6, 0}, {8, 5, 0}, {0, 0, 0}},
    {{23, 14, 9}, {18, 11, 7}, {0, 0, 0}},
    {{35, 21, 15}, {30, 18, 13}, {21, 13, 9}},
};
const char* const kModeNames[3] = {"numeric", "alphanumeric", "byte"};
const TQRCodeEncoding kEncodings[3] = {qrNumeric, qrAlphanumeric, qrISO88591};

std::string TextOf(int32_t mode, int32_t length, int32_t seed) {
    static const char* const alphabets[3] = {
        "0123456789", "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:", "abcdefghijklmnopqrstuvwxyz{|}~!#&'()=?@[]^_`"};
    const std::string alphabet = alphabets[mode];
    std::string text;
    for (int32_t i = 0; i < length; ++i) text += alphabet[static_cast<size_t>((i * 7 + seed) % 45) % alphabet.size()];
    return text;
}

// ---- An independent reader: nothing of the encoder's code, the standard's rules only.

int32_t Multiply(int32_t a, int32_t b) { // GF(256) over x^8 + x^4 + x^3 + x^2 + 1
    int32_t product = 0;
    for (; b; b >>= 1, a = (a << 1) ^ ((a & 0x80) ? 0x11D : 0))
        if (b & 1) product ^= a;
    return product & 0xFF;
}

bool IsData(int32_t x, int32_t y) { return x > 0 && y > 0 && (x > 8 || y > 8); }

bool MaskCondition(int32_t mask, int32_t row, int32_t column) { // QR masks 001, 100, 110, 111
    const int32_t i = row, j = column;
    if (mask == 0) return i % 2 == 0;
    if (mask == 1) return ((i / 2) + (j / 3)) % 2 == 0;
    if (mask == 2) return ((i * j) % 2 + (i * j) % 3) % 2 == 0;
    return ((i + j) % 2 + (i * j) % 3) % 2 == 0;
}

struct TReading {
    bool FormatValid = false;
    int32_t Version = 0, Level = -1, Mask = -1;
    bool SyndromesZero = false;
    std::string Text;
};

TReading Read(const TSymbol& s) {
    TReading r;
    uint32_t word = 0;
    for (int32_t i = 0; i < 8; ++i) word |= static_cast<uint32_t>(s.Dark(8, i + 1)) << i;
    for (int32_t i = 8; i < 15; ++i) word |= static_cast<uint32_t>(s.Dark(15 - i, 8)) << i;
    word ^= 0x4445;
    uint32_t remainder = word;
    for (int32_t bit = 14; bit >= 10; --bit)
        if (remainder >> bit & 1) remainder ^= 0x537u << (bit - 10);
    r.FormatValid = remainder == 0;
    const int32_t number = static_cast<int32_t>(word >> 12), mask = static_cast<int32_t>(word >> 10 & 3);
    static const int32_t versions[8] = {1, 2, 2, 3, 3, 4, 4, 4}, levels[8] = {0, 0, 1, 0, 1, 0, 1, 2};
    r.Version = versions[number];
    r.Level = levels[number];
    r.Mask = mask;
    if (s.Side != 9 + 2 * r.Version) return r;
    // Modules in placement order: column pairs from the right, up and down in turn.
    std::vector<int32_t> bits;
    bool up = true;
    for (int32_t right = s.Side - 1; right > 0; right -= 2, up = !up)
        for (int32_t k = 0; k < s.Side; ++k)
            for (int32_t x : {right, right - 1}) {
                const int32_t y = up ? s.Side - 1 - k : k;
                if (IsData(x, y)) bits.push_back(s.Dark(x, y) != MaskCondition(mask, y, x));
            }
    static const int32_t dataBits[8] = {20, 40, 32, 84, 68, 128, 112, 80};
    static const int32_t total[8] = {5, 10, 10, 17, 17, 24, 24, 24};
    const int32_t nData = (dataBits[number] + 7) / 8, shortData = dataBits[number] % 8 != 0;
    std::vector<int32_t> codewords;
    size_t at = 0;
    for (int32_t c = 0; c < total[number]; ++c) {
        const int32_t width = c == nData - 1 && shortData ? 4 : 8;
        int32_t value = 0;
        for (int32_t b = 0; b < width; ++b) value = value << 1 | (at < bits.size() ? bits[at++] : 0);
        codewords.push_back(value << (8 - width));
    }
    // The syndromes: the codeword polynomial at alpha^0 .. alpha^(ec-1).
    r.SyndromesZero = true;
    int32_t alpha = 1;
    for (int32_t i = 0; i < total[number] - nData; ++i, alpha = Multiply(alpha, 2)) {
        int32_t value = 0;
        for (int32_t c : codewords) value = Multiply(value, alpha) ^ c;
        r.SyndromesZero = r.SyndromesZero && value == 0;
    }
    // The data bits: one segment, its mode indicator and count field by version.
    std::vector<int32_t> data;
    for (int32_t c = 0; c < nData; ++c)
        for (int32_t b = 7; b >= (c == nData - 1 && shortData ? 4 : 0); --b)
            data.push_back(codewords[static_cast<size_t>(c)] >> b & 1);
    size_t p = 0;
    const auto take = [&](int32_t n) {
        int32_t v = 0;
        for (int32_t i = 0; i < n; ++i) v = v << 1 | (p < data.size() ? data[p++] : 0);
        return v;
    };
    const int32_t mode = take(r.Version - 1);
    static const int32_t countWidths[3][4] = {{3, 4, 5, 6}, {0, 3, 4, 5}, {0, 0, 4, 5}};
    const int32_t count = take(countWidths[mode][r.Version - 1]);
    static const char* alphanumerics = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";
    for (int32_t n = 0; n < count;) {
        if (mode == 0) {
            const int32_t digits = std::min(3, count - n), v = take(digits == 3 ? 10 : digits == 2 ? 7 : 4);
            r.Text += std::to_string(v).insert(0, static_cast<size_t>(digits) - std::to_string(v).size(), '0');
            n += digits;
        } else if (mode == 1) {
            if (count - n >= 2) {
                const int32_t v = take(11);
                r.Text += alphanumerics[v / 45];
                r.Text += alphanumerics[v % 45];
                n += 2;
            } else {
                r.Text += alphanumerics[take(6)];
                ++n;
            }
        } else {
            r.Text += static_cast<char>(take(8));
            ++n;
        }
    }
    return r;
}

// The Micro QR evaluation: SUM1 the right column's dark modules, SUM2 the
// bottom row's, each without its timing module; the smaller times 16 plus the larger.
int32_t EdgeScore(const TSymbol& s) {
    int32_t sum1 = 0, sum2 = 0;
    for (int32_t k = 1; k < s.Side; ++k) {
        sum1 += s.Dark(s.Side - 1, k);
        sum2 += s.Dark(k, s.Side - 1);
    }
    return sum1 <= sum2 ? sum1 * 16 + sum2 : sum2 * 16 + sum1;
}

std::string Rows(const TSymbol& s) {
    std::string out;
    for (int32_t y = 0; y < s.Side; ++y) {
        if (y) out += '/';
        for (int32_t x = 0; x < s.Side; ++x) out += s.Dark(x, y) ? '1' : '0';
    }
    return out;
}

struct TCase {
    std::string Text;
    int32_t Mode, Version, Level, Mask; // Mask -1: the symbol's own choice
};

// Every version, level and mask (and the automatic choice), with the longest
// text of each mode the version has, one shorter, and a short one.
std::vector<TCase> AllCases() {
    std::vector<TCase> cases;
    for (int32_t version = 1; version <= 4; ++version)
        for (int32_t level = 0; level < 3; ++level)
            for (int32_t mode = 0; mode < 3; ++mode) {
                const int32_t capacity = kCapacity[version - 1][level][mode];
                if (capacity == 0) continue;
                for (int32_t length : {capacity, capacity - 1, 1})
                    for (int32_t mask = -1; mask < 4; ++mask)
                        cases.push_back({TextOf(mode, length, version + mask), mode, version, level, mask});
            }
    return cases;
}

// segno fills the free whole data codewords of M3 with zeros rather than the
// pad codewords 11101100 and 00010001 that every other version gets: there
// its grid is compared as a second valid symbol of the same text.
bool NeedsPadCodewords(const TCase& c) {
    static const int32_t countWidths[3][4] = {{3, 4, 5, 6}, {0, 3, 4, 5}, {0, 0, 4, 5}};
    static const int32_t dataBits[4][3] = {{20, 0, 0}, {40, 32, 0}, {84, 68, 0}, {128, 112, 80}};
    const int32_t n = static_cast<int32_t>(c.Text.size());
    const int32_t data = c.Mode == 0   ? 10 * (n / 3) + (n % 3 == 2   ? 7
                                                         : n % 3 == 1 ? 4
                                                                      : 0)
                         : c.Mode == 1 ? 11 * (n / 2) + 6 * (n % 2)
                                       : 8 * n;
    const int32_t room = dataBits[c.Version - 1][c.Level];
    const int32_t used = std::min(room, c.Version - 1 + countWidths[c.Mode][c.Version - 1] + data + 2 * c.Version + 1);
    return (used + 7) / 8 < room / 8;
}

TSymbol SymbolOfRows(const std::string& rows) {
    TSymbol s;
    for (char ch : rows)
        if (ch != '/') s.Cells.push_back(ch == '1');
    while (s.Side * s.Side < static_cast<int32_t>(s.Cells.size())) ++s.Side;
    return s;
}

} // namespace

// Every version, level and mask, at each mode's capacity edges: the grid
// equals segno's, module for module, and so does the automatic mask, which
// segno chooses by the same rule on its own.
TEST(MicroQR, GridsEqualSegnosForEveryVersionLevelAndMask) {
    const std::vector<TCase> cases = AllCases();
    std::vector<TSymbol> symbols;
    std::string input;
    int32_t padded = 0;
    for (const TCase& c : cases) {
        symbols.push_back(Encode(c.Text, kEncodings[c.Mode], Micro(c.Level, c.Version, c.Mask)));
        // Where segno pads differently its mask choice sees another grid: it is given ours.
        const bool m3Padded = c.Version == 3 && NeedsPadCodewords(c);
        padded += m3Padded;
        const int32_t mask = m3Padded ? symbols.back().Info.Mask : c.Mask;
        input += "{\"text\": \"" + c.Text + "\", \"version\": \"M" + std::to_string(c.Version) + "\", \"error\": " +
                 (c.Version == 1 ? std::string("null") : std::string("\"") + "LMQ"[c.Level] + "\"") +
                 ", \"mask\": " + (mask < 0 ? std::string("null") : std::to_string(mask)) + ", \"mode\": \"" +
                 kModeNames[c.Mode] + "\"}\n";
    }
    ASSERT_LT(padded, static_cast<int32_t>(cases.size()) / 4);
    std::vector<std::string> lines;
    ASSERT_NO_FATAL_FAILURE(Testing::RunSegno(TESSERA_SEGNO_MICRO_SCRIPT, input, "segno_micro_cases.jsonl", lines));
    ASSERT_EQ(lines.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const TCase& c = cases[i];
        const TSymbol& s = symbols[i];
        const std::string where = std::string(kModeNames[c.Mode]) + " " + std::to_string(c.Text.size()) +
                                  " characters, M" + std::to_string(c.Version) + "-" + "LMQ"[c.Level] + " mask " +
                                  std::to_string(c.Mask);
        ASSERT_TRUE(s.Info.Micro) << where;
        EXPECT_EQ(s.Info.Version, c.Version) << where;
        EXPECT_EQ(s.Info.Level, c.Level) << where;
        const std::string ours = std::to_string(s.Info.Mask) + " " + Rows(s);
        if (c.Version != 3 || !NeedsPadCodewords(c)) {
            EXPECT_EQ(ours, lines[i]) << where;
            continue;
        }
        ASSERT_EQ(lines[i].substr(0, 2), ours.substr(0, 2)) << where;
        const TReading theirs = Read(SymbolOfRows(lines[i].substr(2)));
        EXPECT_TRUE(theirs.FormatValid && theirs.SyndromesZero) << where;
        EXPECT_EQ(theirs.Text, c.Text) << where;
        EXPECT_EQ(theirs.Version, 3);
        EXPECT_EQ(theirs.Level, c.Level);
    }
}

// The mask chosen has the highest edge score of the four, the first of equal
// scores; the independent reader finds a valid format word naming the version,
// level and mask, zero syndromes, and the text.
TEST(MicroQR, EverySymbolReadsBackAndItsMaskScoresHighest) {
    for (const TCase& c : AllCases()) {
        const TSymbol s = Encode(c.Text, kEncodings[c.Mode], Micro(c.Level, c.Version, c.Mask));
        const std::string where = std::string(kModeNames[c.Mode]) + " '" + c.Text + "' M" + std::to_string(c.Version) +
                                  "-" + "LMQ"[c.Level] + " mask " + std::to_string(c.Mask);
        const TReading r = Read(s);
        EXPECT_TRUE(r.FormatValid) << where;
        EXPECT_EQ(r.Version, c.Version) << where;
        EXPECT_EQ(r.Level, c.Level) << where;
        EXPECT_EQ(r.Mask, s.Info.Mask) << where;
        EXPECT_TRUE(r.SyndromesZero) << where;
        EXPECT_EQ(r.Text, c.Text) << where;
        if (c.Mask >= 0) {
            EXPECT_EQ(s.Info.Mask, c.Mask) << where;
            continue;
        }
        int32_t best = -1, bestMask = -1;
        for (int32_t mask = 0; mask < 4; ++mask) {
            const int32_t score = EdgeScore(Encode(c.Text, kEncodings[c.Mode], Micro(c.Level, c.Version, mask)));
            if (score > best) {
                best = score;
                bestMask = mask;
            }
        }
        EXPECT_EQ(s.Info.Mask, bestMask) << where;
    }
}

// With no version set, the smallest version whose capacity at the level
// holds the text; one character more moves to the next version.
TEST(MicroQR, SmallestVersionAtEachCapacityEdge) {
    for (int32_t level = 0; level < 3; ++level)
        for (int32_t mode = 0; mode < 3; ++mode)
            for (int32_t version = 1; version <= 4; ++version) {
                const int32_t capacity = kCapacity[version - 1][level][mode];
                if (capacity == 0) continue;
                const TSymbol fits = Encode(TextOf(mode, capacity, 0), kEncodings[mode], Micro(level));
                EXPECT_EQ(fits.Info.Version, version) << kModeNames[mode] << " M" << version << "LMQ"[level];
                EXPECT_EQ(fits.Side, 9 + 2 * version);
                if (version == 4) continue;
                const TSymbol over = Encode(TextOf(mode, capacity + 1, 0), kEncodings[mode], Micro(level));
                EXPECT_GT(over.Info.Version, version) << kModeNames[mode] << " M" << version << "LMQ"[level];
                EXPECT_EQ(Read(over).Text, TextOf(mode, capacity + 1, 0));
            }
}

// A text no Micro QR symbol holds: an error that says so under "on", a QR
// symbol under "auto"; the version, level, mask and ECI settings that Micro QR lacks likewise.
TEST(MicroQR, TooLongTextsAndSettingsMicroQRLacksFailOrFallBackToQR) {
    struct TRefusal {
        std::string Text;
        TQRCodeEncoding Encoding;
        TSymbolOptions Options;
        std::string Message;
    };
    const auto with = [](TSymbolOptions o, auto change) {
        change(o);
        return o;
    };
    const std::vector<TRefusal> refusals = {
        {TextOf(0, 36, 0), qrNumeric, Micro(kLevelL),
         "The text does not fit any Micro QR symbol at level L: it needs 129 bits of data, M4-L holds 128."},
        {TextOf(2, 10, 0), qrISO88591, Micro(kLevelQ),
         "The text does not fit any Micro QR symbol at level Q: it needs 88 bits of data, M4-Q holds 80."},
        {TextOf(0, 6, 0), qrNumeric, Micro(kLevelL, 1),
         "The text does not fit Micro QR M1 at level L: it needs 23 bits of data, M1 holds 20."},
        {"A", qrAlphanumeric, Micro(kLevelL, 1),
         "The text does not fit Micro QR M1 at level L: M1 has no alphanumeric mode."},
        {"a", qrISO88591, Micro(kLevelM, 2), "The text does not fit Micro QR M2-M at level M: M2 has no byte mode."},
        {"1", qrNumeric, Micro(kLevelM, 1), "The text does not fit Micro QR M1 at level M: M1 has no level M."},
        {"1", qrNumeric, Micro(kLevelQ, 3), "The text does not fit Micro QR M3-Q at level Q: M3 has no level Q."},
        {"1", qrNumeric, Micro(kLevelH), "Micro QR has no level H: its levels are L, M and Q."},
        {"1", qrNumeric, Micro(kLevelL, 0, 4), "Micro QR has masks 0 .. 3 only."},
        {"1", qrNumeric, Micro(kLevelL, 5), "Micro QR has versions M1 .. M4 (1 .. 4) only."},
        {"1", qrNumeric, with(Micro(kLevelL), [](TSymbolOptions& o) { o.MinVersion = 5; }),
         "Micro QR has versions M1 .. M4 (1 .. 4) only."},
        {"\xE9", qrUTF8NoBOM, with(Micro(kLevelL), [](TSymbolOptions& o) { o.Eci = true; }),
         "Micro QR symbols carry no ECI header: UTF-8 text needs a QR code or the ECI setting off."},
    };
    for (const TRefusal& r : refusals) {
        std::vector<uint8_t> cells = {7};
        int32_t side = 99;
        TSymbolInfo info;
        try {
            EncodeToGrid(std::u16string(r.Text.begin(), r.Text.end()), r.Encoding, r.Options, cells, side, &info);
            ADD_FAILURE() << "no error for " << r.Message;
        } catch (const EQRCodeError& e) {
            EXPECT_EQ(std::string(e.what()), r.Message);
        }
        EXPECT_EQ(cells, std::vector<uint8_t>{7}) << r.Message; // nothing written on failure
        EXPECT_EQ(side, 99);
        // Under auto the same settings give the QR symbol of the same options without micro.
        TSymbolOptions automatic = r.Options;
        automatic.Micro = kMicroAuto;
        TSymbolOptions plain = r.Options;
        plain.Micro = kMicroOff;
        const std::u16string text(r.Text.begin(), r.Text.end());
        std::vector<uint8_t> qr, fallback;
        int32_t qrSide = 0, fallbackSide = 0;
        TSymbolInfo qrInfo, fallbackInfo;
        try {
            EncodeToGrid(text, r.Encoding, plain, qr, qrSide, &qrInfo);
        } catch (const EQRCodeError&) {
            continue; // a mask or version the QR symbol cannot take either
        }
        EncodeToGrid(text, r.Encoding, automatic, fallback, fallbackSide, &fallbackInfo);
        EXPECT_FALSE(fallbackInfo.Micro) << r.Message;
        EXPECT_EQ(fallback, qr) << r.Message;
        EXPECT_EQ(fallbackSide, qrSide);
    }
}

// Auto takes Micro QR where it fits; boost raises the level within the version.
TEST(MicroQR, AutoPrefersMicroAndBoostRaisesTheLevelWithinTheVersion) {
    const TSymbol automatic = Encode("12345", qrNumeric, Micro(kLevelL, 0, -1, kMicroAuto));
    EXPECT_TRUE(automatic.Info.Micro);
    EXPECT_EQ(automatic.Info.Version, 1);
    TSymbolOptions boosted = Micro(kLevelL);
    boosted.BoostLevel = true;
    // 24 digits need M4 (M3-L holds 23); M4-M holds 30 of them, M4-Q 21.
    const TSymbol s = Encode(TextOf(0, 24, 3), qrNumeric, boosted);
    EXPECT_EQ(s.Info.Version, 4);
    EXPECT_EQ(s.Info.Level, kLevelM);
    EXPECT_EQ(Read(s).Level, kLevelM);
    const TSymbol m1 = Encode("123", qrNumeric, boosted);
    EXPECT_EQ(m1.Info.Level, kLevelL); // M1 has no level above
}
