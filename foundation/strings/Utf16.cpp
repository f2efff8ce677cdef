/*
 * Converts text between UTF-16 and UTF-8 one code point at a time. Each conversion scans forward
 * once, reads a whole sequence, and writes the code point in the other form. The two decoders
 * differ in when they check. The lenient one gathers a sequence first, then judges the value and
 * carries on, while the strict one narrows the allowed bytes beforehand and stops at the first
 * misfit. No state is kept between calls.
 */
#include "foundation/strings/Utf16.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace Varno::Common::Strings {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Does no checking: callers must pass at most 0x10FFFF and no surrogate. For example, 0x20AC takes
// the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

void AppendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        // The subtraction leaves 20 bits, ten for each surrogate: 0x1F600 becomes 0xF600, giving
        // D83D and DE00.
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 | (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
    }
}

} // namespace

std::string PortableUtf16ToUtf8(std::u16string_view text) {
    std::string out;
    // Exact for ASCII only; other text can need up to three bytes per unit, so the string may
    // still grow.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] < 0x80) { // a run of ASCII, the usual text, in one step
            std::size_t end = i + 1;
            while (end < text.size() && text[end] < 0x80) ++end;
            const std::size_t old = out.size();
            out.resize(old + (end - i));
            std::transform(
                text.begin() + static_cast<std::ptrdiff_t>(i), text.begin() + static_cast<std::ptrdiff_t>(end),
                out.begin() + static_cast<std::ptrdiff_t>(old), [](char16_t unit) { return static_cast<char>(unit); });
            // The loop's own ++i then lands on end.
            i = end - 1;
            continue;
        }
        const char32_t c = text[i];
        // The bounds test comes before text[i + 1] is read, so a high surrogate at the very end
        // falls through to the replacement branch.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // Replaces this unit alone; the next one is examined afresh and may start a valid
            // pair.
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, c);
        }
    }
    return out;
}

std::u16string Utf8ToUtf16Lenient(std::string_view text) {
    std::u16string out;
    // Enough for any input, since no sequence yields more units than it has bytes.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<uint8_t>(text[i]);
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        int length;
        char32_t c;
        char32_t minimum;
        if ((lead & 0xE0) == 0xC0) {
            length = 2, c = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, c = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, c = lead & 0x07, minimum = 0x10000;
        } else {
            // A stray continuation byte or a lead from F8 up costs one byte and one replacement.
            AppendUtf16(out, kReplacement);
            ++i;
            continue;
        }
        int taken = 1;
        // Stops before the first byte that is not a continuation, leaving it for the next round:
        // E2 82 41 gives one U+FFFD, then "A".
        while (taken < length && i + taken < text.size() && (static_cast<uint8_t>(text[i + taken]) & 0xC0) == 0x80) {
            c = (c << 6) | (static_cast<uint8_t>(text[i + taken]) & 0x3F);
            ++taken;
        }
        // A value below minimum was encoded too long: C0 80 decodes to 0, under 0x80.
        if (taken < length || c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            AppendUtf16(out, kReplacement);
        else
            AppendUtf16(out, c);
        i += taken;
    }
    return out;
}

std::size_t Utf8ToUtf16Strict(std::string_view text, std::u16string& result) {
    result.clear();
    result.reserve(text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) { // a run of ASCII, the usual text, in one step
            std::size_t end = i + 1;
            while (end < size && bytes[end] < 0x80) ++end;
            const std::size_t old = result.size();
            result.resize(old + (end - i));
            std::copy(bytes + i, bytes + end, result.begin() + static_cast<std::ptrdiff_t>(old));
            i = end;
            continue;
        }
        std::size_t length;
        char32_t code;
        // These bounds rule out bad values in advance, so the decoded code needs no check
        // afterwards.
        unsigned char secondLow = 0x80, secondHigh = 0xBF; // the range of the second byte
        // C0 and C1 are left out because they could only begin overlong forms.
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
            return i;
        }
        // Since i < size, the subtraction cannot wrap, and the loop below stays within the text.
        if (size - i < length) return i;
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char next = bytes[i + k];
            const unsigned char low = k == 1 ? secondLow : 0x80;
            const unsigned char high = k == 1 ? secondHigh : 0xBF;
            // Reports the lead byte's offset, not that of the misfit: 41 E2 28 returns 1 if more
            // bytes follow.
            if (next < low || next > high) return i;
            code = (code << 6) | (next & 0x3F);
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            result.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            result.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            result.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    // Also reached for empty input, with result empty.
    return kValidUtf8;
}

} // namespace Varno::Common::Strings
