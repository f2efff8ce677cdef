// Symbols of other encoders read back: segno's (Debian's python3-segno) and
// libqrencode's, black boxes run at test time, in every mode they write.

#include <gtest/gtest.h>

#include <qrencode.h>

#include <string>
#include <vector>

#include "tests/encoder/SegnoLines.h"

#include "decoder/grid/GridDecode.h"

using namespace Varno::Common;
using QRDecoder::DecodeGrid;
using QRDecoder::TModuleGrid;

namespace {

// One row is both the request sent to segno and the expected reading. Version 0 and Mask -1 go out
// as null and are then not compared; Mode is only sent.
struct TPeerCase {
    std::string Text; // UTF-8, what the symbol holds
    const char* Level;
    int32_t Version;  // 0: the smallest
    int32_t Mask;     // -1: the encoder's choice
    const char* Mode; // segno's name
};

// Answers are matched to these rows by index. The literal with \x9F is split before the "e"
// because a hex escape takes in every hex digit that follows it.
const TPeerCase Cases[] = {
    {"01234567890123456789", "L", 0, -1, "numeric"},
    {"HELLO WORLD $%*+-./:", "M", 3, 2, "alphanumeric"},
    {"caf\xC3\xA9 cr\xC3\xA8me", "Q", 0, 5, "byte"}, // ISO-8859-1 bytes
    {"Gr\xC3\xBC\xC3\x9F"
     "e \xE2\x82\xAC",
     "H", 0, 0, "byte"}, // UTF-8 without an ECI
    {"\xE7\x82\xB9\xE8\x8C\x97\xE6\x97\xA5\xE6\x9C\xAC", "M", 0, 7, "kanji"},
    {std::string(300, 'x') + "0123456789", "L", 14, 1, "byte"},
    {std::string(900, '7'), "H", 0, -1, "numeric"},
};

// Rows are runs of 0 and 1 parted by '/', and the first '/' gives the side: "101/010/111" becomes
// side 3 with nine cells. At least one '/' must be there. Unsure stays empty, so no codeword
// counts as an erasure.
TModuleGrid FromRows(const std::string& rows) {
    TModuleGrid g;
    for (const char c : rows) {
        if (c == '/') continue;
        g.Dark.push_back(c == '1' ? 1 : 0);
    }
    g.Side = static_cast<int32_t>(rows.find('/'));
    return g;
}

// Only quotes and backslashes are escaped. UTF-8 bytes pass unchanged, but a control character
// would make the JSON invalid, so the cases must hold none.
std::string Json(const std::string& s) {
    std::string out = "\"";
    for (const char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

} // namespace

TEST(PeerSymbols, SegnoGridsRead) {
    std::string input;
    for (const TPeerCase& c : Cases)
        input += "{\"text\": " + Json(c.Text) + ", \"error\": \"" + c.Level +
                 "\", \"version\": " + (c.Version ? std::to_string(c.Version) : "null") +
                 ", \"mask\": " + (c.Mask >= 0 ? std::to_string(c.Mask) : "null") + ", \"mode\": \"" + c.Mode + "\"}\n";
    std::vector<std::string> lines;
    Testing::RunSegno(TESSERA_SEGNO_SCRIPT, input, "decoder_grid_segno.jsonl", lines);
    // Stops here on a missing or extra line, since the loop indexes Cases by line number.
    ASSERT_EQ(lines.size(), std::size(Cases));
    for (size_t i = 0; i < lines.size(); ++i) {
        const QRDecoder::TGridResult r = DecodeGrid(FromRows(lines[i]));
        ASSERT_TRUE(r.Symbol) << Cases[i].Text << ": failure " << static_cast<int>(r.Failure);
        EXPECT_EQ(r.Symbol->Text, Cases[i].Text);
        // The level's ordinal, L 0 to H 3, picks its letter: Q is 2, and "LMQH"[2] is 'Q'.
        EXPECT_EQ("LMQH"[static_cast<int32_t>(r.Symbol->Level)], Cases[i].Level[0]);
        if (Cases[i].Version) {
            EXPECT_EQ(r.Symbol->Version, Cases[i].Version);
        }
        if (Cases[i].Mask >= 0) {
            EXPECT_EQ(r.Symbol->Mask, Cases[i].Mask);
        }
    }
}

TEST(PeerSymbols, QrencodeSymbolsRead) {
    const struct {
        std::string Input; // what libqrencode is given (Shift JIS for Kanji)
        // The expected UTF-8. It differs from Input only for Kanji, where 93 5F must come back as
        // E7 82 B9.
        std::string Text;
        QRecLevel Level;
        QRencodeMode Hint;
    } cases[] = {
        {"https://example.com/track?order=12345678901234567890", "https://example.com/track?order=12345678901234567890",
         QR_ECLEVEL_L, QR_MODE_8},
        {"HELLO 0123456789012345 WORLD", "HELLO 0123456789012345 WORLD", QR_ECLEVEL_Q, QR_MODE_8},
        {"\x93\x5F\xE4\xAA"
         "ABC123",
         "\xE7\x82\xB9\xE8\x8C\x97"
         "ABC123",
         QR_ECLEVEL_H, QR_MODE_KANJI},
        {std::string(2000, '5'), std::string(2000, '5'), QR_ECLEVEL_M, QR_MODE_8},
    };
    for (const auto& c : cases) {
        // Version 0 lets the library pick the smallest that fits, so the test compares with the
        // version it reports. The final 1 keeps lower case as it is.
        QRcode* code = QRcode_encodeString(c.Input.c_str(), 0, c.Level, c.Hint, 1);
        ASSERT_NE(code, nullptr) << c.Text.substr(0, 20);
        TModuleGrid g;
        g.Side = code->width;
        // Each byte of data is one module, row by row; bit 0 is its colour and the higher bits are
        // flags, masked off here.
        for (int32_t i = 0; i < code->width * code->width; ++i) g.Dark.push_back(code->data[i] & 1);
        // Copied out because code is gone after QRcode_free.
        const int32_t version = code->version;
        QRcode_free(code);
        const QRDecoder::TGridResult r = DecodeGrid(g);
        ASSERT_TRUE(r.Symbol) << c.Text.substr(0, 20) << ": failure " << static_cast<int>(r.Failure);
        EXPECT_EQ(r.Symbol->Text, c.Text);
        EXPECT_EQ(r.Symbol->Version, version);
    }
}
