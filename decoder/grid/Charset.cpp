/*
 * Maps an ECI number to a converter name and turns bytes of a named character set into UTF-8
 * appended to a string. EciCharset supplies the name, and AppendConverted compares it by exact
 * spelling to pick a path. The two spellings tested there must therefore match the table's.
 */
#include "decoder/grid/Charset.h"

#include <cstring>

#include "foundation/strings/Utf16.h"

namespace Varno::Common::QRDecoder::Grid {
namespace {

struct TEciName {
    int32_t Eci;
    const char* Name;
};

// The AIM ECI assignments in common use.
constexpr TEciName EciNames[] = {
    {0, "CP437"},        {1, "ISO-8859-1"},   {2, "CP437"},        {3, "ISO-8859-1"},   {4, "ISO-8859-2"},
    {5, "ISO-8859-3"},   {6, "ISO-8859-4"},   {7, "ISO-8859-5"},   {8, "ISO-8859-6"},   {9, "ISO-8859-7"},
    {10, "ISO-8859-8"},  {11, "ISO-8859-9"},  {12, "ISO-8859-10"}, {13, "ISO-8859-11"}, {15, "ISO-8859-13"},
    {16, "ISO-8859-14"}, {17, "ISO-8859-15"}, {18, "ISO-8859-16"}, {20, "SHIFT_JIS"},   {21, "CP1250"},
    {22, "CP1251"},      {23, "CP1252"},      {24, "CP1256"},      {25, "UTF-16BE"},    {26, "UTF-8"},
    {27, "ASCII"},       {28, "BIG5"},        {29, "GB18030"},     {30, "EUC-KR"},      {170, "ASCII"},
    {899, "ISO-8859-1"}, // 8-bit binary data: shown byte for byte
};

} // namespace

// A linear scan over the table; a number absent from it, such as 14 or 19, gives nullptr.
const char* EciCharset(int32_t eci) noexcept {
    for (const TEciName& e : EciNames)
        if (e.Eci == eci) return e.Name;
    return nullptr;
}

void AppendLatin1(std::string_view bytes, std::string& out) {
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            // 0xE9 becomes 0xC3 0xA9: its top two bits go into the lead byte, the low six into the
            // continuation byte.
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
}

bool IsUtf8(std::string_view bytes) {
    std::u16string ignored;
    return Strings::Utf8ToUtf16Strict(bytes, ignored) == Strings::kValidUtf8;
}

bool AppendConverted(const char* charset, std::string_view bytes, std::string& out) {
    if (std::strcmp(charset, "ISO-8859-1") == 0) {
        AppendLatin1(bytes, out);
        return true;
    }
    if (std::strcmp(charset, "UTF-8") == 0) {
        // Checked before appending, so that malformed bytes leave out unchanged.
        if (!IsUtf8(bytes)) return false;
        out += bytes;
        return true;
    }
    return AppendConvertedByPlatform(charset, bytes, out);
}

} // namespace Varno::Common::QRDecoder::Grid
