// Symbols decoded by a real decoder (zbar, in binary mode so that it hands
// back the raw segment bytes): random texts in numeric, alphanumeric and
// byte mode, under every input encoding, at versions across 1 to 40.

#include <gtest/gtest.h>

#include <optional>
#include <random>

#include "QrDecode.h"

#include "encoder/AlphanumericTable.h"
#include "encoder/Encoder.h"
#include "encoder/QRCodeSymbol.h"
#include "encoder/reference/Version.h"
#include "foundation/strings/Utf16.h"

using namespace Varno::Common::QRCode;

namespace {

constexpr int32_t PixelsPerModule = 4;

// The bytes the encoding puts into the symbol.
std::string ExpectedBytes(const std::u16string& text, TQRCodeEncoding encoding) {
    std::string out;
    switch (encoding) {
    case qrNumeric:
        for (char16_t c : text)
            if (c >= u'0' && c <= u'9') out.push_back(static_cast<char>(c));
        return out;
    case qrAlphanumeric:
        for (char16_t c : text)
            if (TEncoder::AlphanumericValue(c) >= 0) out.push_back(static_cast<char>(c));
        return out;
    case qrISO88591:
        for (char16_t c : text)
            if (c <= 0xFF) out.push_back(static_cast<char>(c));
        return out;
    case qrUTF8NoBOM: return Varno::Common::Strings::PortableUtf16ToUtf8(text);
    case qrUTF8BOM: return "\xEF\xBB\xBF" + Varno::Common::Strings::PortableUtf16ToUtf8(text);
    default: return {};
    }
}

std::optional<std::string> Decode(const TQRCodeSymbol& s) {
    const int32_t w = s.GetColumns() * PixelsPerModule;
    const int32_t h = s.GetRows() * PixelsPerModule;
    std::vector<uint8_t> grey(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            grey[static_cast<size_t>(y) * w + x] = s.IsBlack(y / PixelsPerModule, x / PixelsPerModule) ? 0 : 255;
    const std::vector<std::string> symbols = Testing::DecodeQr(w, h, grey);
    if (symbols.empty()) return std::nullopt;
    return symbols.front();
}

int32_t DataCapacity(int32_t version) {
    auto v = TVersion::GetVersionForNumber(version);
    return v->GetTotalCodewords() - v->GetECBlocksForLevel(TErrorCorrectionLevel(1)).GetTotalECCodewords();
}

// The most characters of the mode (bytes for byte mode) that the version holds.
int64_t MostUnits(TMode mode, int32_t version) {
    const int64_t room = 8 * DataCapacity(version) - 4 - CountFieldWidth(mode, version);
    if (mode == qmNumeric) return 3 * (room / 10) + (room % 10 >= 7 ? 2 : room % 10 >= 4 ? 1 : 0);
    if (mode == qmAlphanumeric) return 2 * (room / 11) + (room % 11 >= 6 ? 1 : 0);
    return room / 8;
}

// A random text whose kept units land between the capacities of version - 1 and version.
// kind: 0 digits, 1 alphanumeric, 2 Latin-1, 3 any BMP and astral text (some lone surrogates).
// encoding is the one that counts the kept units (for qrAuto: the one it rewrites to or the mode's own).
std::u16string TextForVersion(int32_t kind, TQRCodeEncoding requested, TQRCodeEncoding encoding, TMode mode,
                              int32_t version, std::mt19937& rng) {
    static const std::u16string alnum = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";
    const int64_t high = MostUnits(mode, version) - (encoding == qrUTF8BOM ? 3 : 0);
    const int64_t low = version == 1 ? 0 : MostUnits(mode, version - 1) - (encoding == qrUTF8BOM ? 3 : 0);
    const int64_t target = low + 1 + static_cast<int64_t>(rng() % static_cast<uint32_t>(high - low));
    std::u16string text;
    auto units = [&] {
        const std::string b = ExpectedBytes(text, encoding);
        return static_cast<int64_t>(b.size()) - (encoding == qrUTF8BOM ? 3 : 0);
    };
    int64_t kept = 0;
    while (kept < target) {
        std::u16string piece;
        switch (kind) {
        case 0: piece.push_back(static_cast<char16_t>(u'0' + rng() % 10)); break;
        case 1: piece.push_back(alnum[rng() % alnum.size()]); break;
        case 2: piece.push_back(static_cast<char16_t>(rng() % 256)); break;
        default: {
            const uint32_t r = rng() % 8;
            if (r < 3)
                piece.push_back(static_cast<char16_t>(0x20 + rng() % 0x5F));
            else if (r < 6)
                piece.push_back(static_cast<char16_t>(0x100 + rng() % 0xD000));
            else if (r < 7) {
                piece.push_back(static_cast<char16_t>(0xD800 + rng() % 0x400));
                piece.push_back(static_cast<char16_t>(0xDC00 + rng() % 0x400));
            } else
                piece.push_back(static_cast<char16_t>(0xDC00 + rng() % 0x400));
        }
        }
        if (requested != qrAuto && rng() % 7 == 0)
            piece.push_back(u'~'); // a character that numeric and alphanumeric mode drop
        const std::u16string saved = text;
        text += piece;
        const int64_t now = (encoding == qrUTF8NoBOM || encoding == qrUTF8BOM)
                                ? units()
                                : kept + static_cast<int64_t>(ExpectedBytes(piece, encoding).size());
        if (now > high) {
            text = saved;
            if (kind != 3) break;
            continue;
        }
        kept = now;
    }
    return text;
}

} // namespace

TEST(ZbarRoundTrip, DecodedBytesEqualTheEncodedOnes) {
    struct Case {
        const char* name;
        TQRCodeEncoding encoding;
        int32_t kind;
        TMode mode;
    } cases[] = {
        {"auto digits", qrAuto, 0, qmNumeric},
        {"auto alphanumeric", qrAuto, 1, qmAlphanumeric},
        {"auto Latin-1", qrAuto, 2, qmByte},
        {"numeric with dropped characters", qrNumeric, 1, qmNumeric},
        {"alphanumeric with dropped characters", qrAlphanumeric, 2, qmAlphanumeric},
        {"ISO-8859-1 with dropped characters", qrISO88591, 3, qmByte},
        {"UTF-8", qrUTF8NoBOM, 3, qmByte},
        {"UTF-8 with BOM", qrUTF8BOM, 3, qmByte},
    };
    const int32_t versions[] = {1, 2, 4, 7, 10, 15, 22, 27, 33, 40};
    std::mt19937 rng(5318008);
    for (const Case& c : cases)
        for (size_t i = 0; i < std::size(versions); ++i) {
            // Every case visits a few versions of the list, version 40 always included.
            if (i % 3 != static_cast<size_t>(c.kind + c.encoding) % 3 && versions[i] != 40 && versions[i] != 1)
                continue;
            const int32_t version = versions[i];
            SCOPED_TRACE(testing::Message() << c.name << ", version " << version);
            TQRCodeEncoding encoding = c.encoding;
            if (c.encoding == qrAuto) encoding = c.kind == 0 ? qrNumeric : c.kind == 1 ? qrAlphanumeric : qrISO88591;
            std::u16string text = TextForVersion(c.kind, c.encoding, encoding, c.mode, version, rng);
            if (c.encoding == qrAuto && c.kind == 2) text[0] = u'a'; // make sure a lower-case letter forces byte mode
            TQRCodeSymbol s;
            s.SetEncoding(c.encoding);
            s.SetQuietZone(4);
            s.SetData(text);
            ASSERT_EQ(s.GetRows(), 4 * version + 17 + 8);
            const std::optional<std::string> decoded = Decode(s);
            ASSERT_TRUE(decoded) << "zbar found no symbol";
            EXPECT_EQ(*decoded, ExpectedBytes(text, encoding));
        }
}
