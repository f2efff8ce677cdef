/*
 * Turns a text into the data bits of one segment in two steps. MakeSegment counts what the mode
 * carries and derives the bit length, so that a size is known before anything is written;
 * WriteData then emits the bits. Numeric and alphanumeric segments are read again from the text,
 * so both calls need the same one, while byte mode writes the bytes stored in the segment.
 */
#include "encoder/Segment.h"

#include "foundation/strings/Utf16.h"

namespace Varno::Common::QRCode::Fast {
namespace {

// UTF-8 length of the text, by the rules of the conversion (a pair: 4 bytes, a lone surrogate: 3).
int64_t Utf8Length(std::u16string_view text) noexcept {
    int64_t n = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c < 0x80)
            n += 1;
        else if (c < 0x800)
            n += 2;
        else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // Skips the low surrogate, which would otherwise count 3 more.
            n += 4;
            ++i;
        } else
            n += 3;
    }
    return n;
}

} // namespace

// A byte text longer than maxBytes still gets its Count and DataBits, but no Bytes are stored, so
// WriteData must not be used on such a segment.
TSegment MakeSegment(std::u16string_view text, TMode mode, TQRCodeEncoding encoding, int64_t maxBytes) {
    TSegment s;
    s.Mode = mode;
    if (mode == qmNumeric) {
        for (char16_t c : text) s.Count += Carries(c, qmNumeric, encoding);
        // Eight digits take 10 * 2 + 7 = 27 bits.
        s.DataBits = 10 * (s.Count / 3) + (s.Count % 3 == 2 ? 7 : s.Count % 3 == 1 ? 4 : 0);
        return s;
    }
    if (mode == qmAlphanumeric) {
        for (char16_t c : text) s.Count += Carries(c, qmAlphanumeric, encoding);
        s.DataBits = 11 * (s.Count / 2) + 6 * (s.Count % 2);
        return s;
    }
    if (encoding == qrISO88591) {
        for (char16_t c : text) s.Count += Carries(c, qmByte, encoding);
        if (s.Count <= maxBytes) {
            s.Bytes.reserve(static_cast<size_t>(s.Count));
            for (char16_t c : text)
                if (Carries(c, qmByte, encoding)) s.Bytes.push_back(static_cast<char>(c));
        }
    } else if (encoding == qrUTF8NoBOM || encoding == qrUTF8BOM) {
        const bool bom = encoding == qrUTF8BOM;
        s.Count = Utf8Length(text) + (bom ? 3 : 0);
        if (s.Count <= maxBytes) {
            s.Bytes = (bom ? std::string("\xEF\xBB\xBF") : std::string()) + Strings::Utf16ToUtf8(text);
            s.Count = static_cast<int64_t>(s.Bytes.size());
        }
    }
    s.DataBits = 8 * s.Count;
    return s;
}

void WriteData(std::u16string_view text, const TSegment& s, TCodewordWriter& w) {
    if (s.Mode == qmNumeric) {
        uint32_t group = 0;
        int32_t n = 0;
        for (char16_t c : text) {
            // Must skip the same characters that MakeSegment left out of Count, or the bits
            // written would not match DataBits.
            if (!IsDigit(c)) continue;
            group = group * 10 + (c - u'0');
            if (++n == 3) {
                w.Put(group, 10);
                group = 0;
                n = 0;
            }
        }
        // The leftover digits get a shorter field: "12345" is written as 123 in 10 bits, then 45
        // in 7.
        if (n == 2)
            w.Put(group, 7);
        else if (n == 1)
            w.Put(group, 4);
    } else if (s.Mode == qmAlphanumeric) {
        // -1 means no character is waiting; 0 cannot serve, being a valid table value.
        int32_t first = -1;
        for (char16_t c : text) {
            const int32_t v = Detail::AlphanumericValueOf(c);
            if (v < 0) continue;
            if (first < 0) {
                first = v;
            } else {
                // The largest pair, 44 * 45 + 44 = 2024, still fits in 11 bits.
                w.Put(static_cast<uint32_t>(first * 45 + v), 11);
                first = -1;
            }
        }
        if (first >= 0) w.Put(static_cast<uint32_t>(first), 6);
    } else {
        // The cast stops a signed char from extending its sign into the higher bits.
        for (char b : s.Bytes) w.Put(static_cast<uint8_t>(b), 8);
    }
}

} // namespace Varno::Common::QRCode::Fast
