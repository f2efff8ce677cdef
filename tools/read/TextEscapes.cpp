#include "TextEscapes.h"

#include <cstdint>
#include <cstdio>

#include "foundation/strings/Utf16.h"

namespace Tessera::Tool::Read {

namespace {

using Varno::Common::Strings::Utf16ToUtf8;
using Varno::Common::Strings::Utf8ToUtf16Strict;

// Walks text through the strict UTF-8 reader: the well-formed stretches go to
// onCharacter one UTF-16 code unit at a time (a surrogate pair as one
// character, both units given), each byte that breaks a sequence to onBadByte.
template <typename TOnCharacter, typename TOnBadByte>
void Walk(std::string_view text, TOnCharacter&& onCharacter, TOnBadByte&& onBadByte) {
    std::u16string units;
    while (!text.empty()) {
        const std::size_t bad = Utf8ToUtf16Strict(text, units);
        const std::size_t good = bad == Varno::Common::Strings::kValidUtf8 ? text.size() : bad;
        if (bad != Varno::Common::Strings::kValidUtf8) Utf8ToUtf16Strict(text.substr(0, good), units);
        for (std::size_t i = 0; i < units.size(); ++i) {
            const bool pair = units[i] >= 0xD800 && units[i] <= 0xDBFF && i + 1 < units.size();
            onCharacter(std::u16string_view(units).substr(i, pair ? 2 : 1));
            i += pair ? 1 : 0;
        }
        if (good == text.size()) break;
        onBadByte(static_cast<uint8_t>(text[good]));
        text.remove_prefix(good + 1);
    }
}

std::string Hex(const char* format, unsigned value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

bool IsSeparator(char16_t unit) { return unit == 0x2028 || unit == 0x2029; }

// The JSON form escapes quotes too, writes every control character as
// \uXXXX and a bad byte as U+FFFD; the one-line form keeps \xHH for both.
enum class TForm { OneLine, Json };

std::string Escape(std::string_view text, TForm form) {
    const bool json = form == TForm::Json;
    std::string out;
    out.reserve(text.size());
    Walk(
        text,
        [&](std::u16string_view character) {
            const char16_t unit = character[0];
            if (unit == u'\\')
                out += "\\\\";
            else if (unit == u'"' && json)
                out += "\\\"";
            else if (unit == u'\n')
                out += "\\n";
            else if (unit == u'\r')
                out += "\\r";
            else if (unit == u'\t')
                out += "\\t";
            else if ((unit < 0x20 || unit == 0x7F) && !json)
                out += Hex("\\x%02X", unit);
            else if (unit < 0x20 || (unit >= 0x7F && unit <= 0x9F) || IsSeparator(unit))
                out += Hex(json ? "\\u%04x" : "\\u%04X", unit);
            else
                out += Utf16ToUtf8(character);
        },
        [&](uint8_t byte) { out += json ? std::string("\xEF\xBF\xBD") : Hex("\\x%02X", byte); });
    return out;
}

} // namespace

std::string OneLineText(std::string_view text) { return Escape(text, TForm::OneLine); }

std::string JsonString(std::string_view text) { return '"' + Escape(text, TForm::Json) + '"'; }

} // namespace Tessera::Tool::Read
