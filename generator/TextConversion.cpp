/*
 * Decodes UTF-8 strictly into UTF-16 and carries file names between UTF-8 and filesystem paths.
 * The decoder handles one sequence per turn: the lead byte fixes its length and the range of the
 * second byte, and each further byte adds six bits. A bad sequence ends the loop with the offset
 * of its lead byte.
 */
#include "generator/TextConversion.h"

namespace QRCodeGenerator {

std::size_t Utf8ToUtf16(std::string_view text, std::u16string& result) {
    result.clear();
    // UTF-16 never needs more units than UTF-8 has bytes, so one reservation is enough.
    result.reserve(text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            result.push_back(lead);
            ++i;
            continue;
        }
        std::size_t length;
        char32_t code;
        unsigned char secondLow = 0x80, secondHigh = 0xBF; // the range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, code = lead & 0x0F;
            if (lead == 0xE0) secondLow = 0xA0;  // overlong
            if (lead == 0xED) secondHigh = 0x9F; // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, code = lead & 0x07;
            if (lead == 0xF0) secondLow = 0x90;  // overlong
            if (lead == 0xF4) secondHigh = 0x8F; // above U+10FFFF
        } else {
            // Reached by stray continuation bytes (80 to BF), by C0 and C1, which could only begin
            // overlong forms, and by F5 and above.
            return i;
        }
        if (size - i < length) return i;
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char next = bytes[i + k];
            const unsigned char low = k == 1 ? secondLow : 0x80;
            const unsigned char high = k == 1 ? secondHigh : 0xBF;
            // i still stands at the lead byte: 41 E2 28 A1 returns 1, not 2.
            if (next < low || next > high) return i;
            code = (code << 6) | (next & 0x3F);
        }
        // Splits into a surrogate pair: U+1F600 leaves 0xF600, whose upper bits 0x3D give D83D and
        // lower ten bits 0x200 give DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            result.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            result.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            result.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return kValidUtf8;
}

std::string PathToUtf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::filesystem::path Utf8ToPath(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

} // namespace QRCodeGenerator
