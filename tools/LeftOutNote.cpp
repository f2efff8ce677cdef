/*
 * Compares how many characters a text has with how many the chosen mode carries, and words the
 * difference. Both counts skip low surrogates, so a pair counts once, by its high half. That
 * shared rule keeps kept from exceeding total, and the subtraction cannot wrap.
 */
#include "LeftOutNote.h"

#include "encoder/ModeChoice.h"
#include "encoder/Segment.h"

namespace Tessera::Tool {

namespace {

using namespace Varno::Common::QRCode;

bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Characters, not code units: the second half of a surrogate pair is not
// counted; a pair is left out whole or not at all.
std::size_t Characters(const std::u16string& text) {
    std::size_t count = 0;
    for (const char16_t unit : text) count += IsLowSurrogate(unit) ? 0 : 1;
    return count;
}

std::size_t CarriedCharacters(const std::u16string& text, TMode mode, TQRCodeEncoding encoding) {
    std::size_t count = 0;
    for (const char16_t unit : text) count += !IsLowSurrogate(unit) && Fast::Carries(unit, mode, encoding);
    return count;
}

const char* Why(TQRCodeEncoding encoding) {
    switch (encoding) {
    case qrNumeric: return "numeric carries only the digits 0 to 9";
    case qrAlphanumeric: return "alphanumeric carries only 0 to 9, A to Z, space and $ % * + - . / :";
    default: return "iso-8859-1 carries only the characters U+0000 to U+00FF";
    }
}

} // namespace

std::optional<std::string> LeftOutNote(const std::u16string& text, uint32_t encoding) {
    // The cast checks nothing, so encoding must already be 0 to 5.
    auto chosen = static_cast<TQRCodeEncoding>(encoding);
    const TMode mode = Fast::ChooseMode(text, chosen);
    const std::size_t total = Characters(text);
    const std::size_t kept = CarriedCharacters(text, mode, chosen);
    // Also true for an empty text, where both counts are 0.
    if (kept == total) return std::nullopt;
    // "AB1" as numeric has total 3 and kept 1, which gives "2 of 3 characters left out".
    return std::to_string(total - kept) + " of " + std::to_string(total) + " characters left out: " + Why(chosen);
}

} // namespace Tessera::Tool
