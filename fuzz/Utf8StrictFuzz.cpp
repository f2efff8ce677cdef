// Strict UTF-8 decoding, the check every caller's text passes through (the C
// API, the tool's texts and file names). Checked against the other
// conversions: a text taken as valid comes back byte for byte from UTF-16 and
// reads the same leniently; a text refused at an offset is valid up to there
// and starts a bad sequence there.

#include "FuzzSupport.h"
#include "foundation/strings/Utf16.h"

using namespace Varno::Common::Strings;
using Tessera::Fuzz::Require;

namespace {

bool HasLoneSurrogate(const std::u16string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return true;
            ++i;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::u16string result;
    const size_t offset = Utf8ToUtf16Strict(text, result);
    if (offset == kValidUtf8) {
        Require(!HasLoneSurrogate(result), "valid UTF-8 gives well-formed UTF-16");
        Require(result.size() <= text.size(), "no more UTF-16 units than UTF-8 bytes");
        Require(PortableUtf16ToUtf8(result) == text, "valid UTF-8 comes back unchanged from UTF-16");
        Require(Utf16ToUtf8(result) == text, "the platform conversion gives the same bytes");
        Require(Utf8ToUtf16Lenient(text) == result, "the lenient conversion agrees on valid UTF-8");
        return 0;
    }
    Require(offset < text.size(), "a refusal points into the text");
    Require(static_cast<unsigned char>(text[offset]) >= 0x80, "an ASCII byte never starts a bad sequence");
    std::u16string prefix;
    Require(Utf8ToUtf16Strict(text.substr(0, offset), prefix) == kValidUtf8, "the text is valid up to the offset");
    std::u16string rest;
    Require(Utf8ToUtf16Strict(text.substr(offset), rest) == 0, "the bad sequence is refused on its own too");
    // The lenient reading replaces the bad sequence with U+FFFD after the same prefix.
    const std::u16string lenient = Utf8ToUtf16Lenient(text);
    Require(lenient.compare(0, prefix.size(), prefix) == 0 && lenient.size() > prefix.size() &&
                lenient[prefix.size()] == u'\uFFFD',
            "the lenient conversion reads the valid prefix alike and then U+FFFD");
    return 0;
}
