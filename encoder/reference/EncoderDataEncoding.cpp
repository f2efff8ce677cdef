// TEncoder, data encoding: mode choice, reduction of the text to what the
// mode carries, and the bits of the one data segment.

#include "encoder/AlphanumericTable.h"
#include "encoder/reference/BitArray.h"
#include "encoder/Encoder.h"
#include "foundation/strings/Utf16.h"

namespace Varno::Common::QRCode {
namespace {

bool IsDigit(char16_t c) noexcept { return c >= u'0' && c <= u'9'; }

// Surrogates pass unit by unit in both UTF-8 encodings, so pairs stay whole. Byte mode with an
// encoding other than the three named here passes nothing.
bool Passes(char16_t c, TMode mode, TQRCodeEncoding encoding) noexcept {
    switch (mode) {
    case qmNumeric: return IsDigit(c);
    case qmAlphanumeric: return Detail::AlphanumericValueOf(c) >= 0;
    case qmByte:
        if (encoding == qrISO88591) return c <= 0xFF;
        return encoding == qrUTF8NoBOM || encoding == qrUTF8BOM;
    default: return false;
    }
}

} // namespace

int32_t TEncoder::AlphanumericValue(char16_t c) noexcept { return Detail::AlphanumericValueOf(c); }

// An encoding other than qrAuto fixes the mode without a look at the text. For qrAuto, encoding is
// replaced only when the result is byte mode; a numeric or alphanumeric result leaves it at
// qrAuto.
TMode TEncoder::SelectMode(std::u16string_view text, TQRCodeEncoding& encoding) const {
    switch (encoding) {
    case qrNumeric: return qmNumeric;
    case qrAlphanumeric: return qmAlphanumeric;
    case qrAuto: break;
    default: return qmByte; // the byte encodings and any value outside the enumeration
    }
    // Without this case the three flags below would stay true for an empty text and choose numeric
    // mode.
    if (text.empty()) {
        encoding = qrUTF8BOM;
        return qmByte;
    }
    bool allDigits = true, allAlphanumeric = true, allLatin1 = true;
    for (char16_t c : text) {
        allDigits = allDigits && IsDigit(c);
        allAlphanumeric = allAlphanumeric && Detail::AlphanumericValueOf(c) >= 0;
        allLatin1 = allLatin1 && c <= 0xFF;
    }
    // The order matters because "123" sets all three flags: numeric mode is the tightest with 10
    // bits for three digits, then alphanumeric with 11 bits for two characters.
    if (allDigits) return qmNumeric;
    if (allAlphanumeric) return qmAlphanumeric;
    encoding = allLatin1 ? qrISO88591 : qrUTF8BOM;
    return qmByte;
}

// Drops the characters the mode cannot carry instead of failing: "12-34" in numeric mode becomes
// "1234".
std::u16string TEncoder::KeepEncodable(std::u16string_view text, TMode mode, TQRCodeEncoding encoding) {
    std::u16string kept;
    kept.reserve(text.size());
    for (char16_t c : text)
        if (Passes(c, mode, encoding)) kept.push_back(c);
    return kept;
}

// Numeric text must hold digits only, as KeepEncodable leaves it, because that branch does not
// check them. When the alphanumeric branch fails, the pairs written before the bad character stay
// in bits.
void TEncoder::WriteSegmentData(std::u16string_view text, TMode mode, TBitArray& bits, TQRCodeEncoding encoding) {
    switch (mode) {
    case qmNumeric: {
        const size_t n = text.size();
        size_t i = 0;
        // "01234567" gives 12 and 345 in 10 bits each, then 67 in 7 bits, 27 bits in all.
        for (; i + 3 <= n; i += 3)
            bits.AppendBits((text[i] - u'0') * 100 + (text[i + 1] - u'0') * 10 + (text[i + 2] - u'0'), 10);
        if (n - i == 2)
            bits.AppendBits((text[i] - u'0') * 10 + (text[i + 1] - u'0'), 7);
        else if (n - i == 1)
            bits.AppendBits(text[i] - u'0', 4);
        return;
    }
    case qmAlphanumeric: {
        const size_t n = text.size();
        for (size_t i = 0; i < n; i += 2) {
            const int32_t first = AlphanumericValue(text[i]);
            if (first < 0) {
                FEncoderError = true;
                return;
            }
            if (i + 1 < n) {
                const int32_t second = AlphanumericValue(text[i + 1]);
                if (second < 0) {
                    FEncoderError = true;
                    return;
                }
                // Values below 45 give at most 44 * 45 + 44 = 2024, which fits in 11 bits; "AC"
                // gives 10 * 45 + 12 = 462.
                bits.AppendBits(first * 45 + second, 11);
            } else {
                bits.AppendBits(first, 6);
            }
        }
        return;
    }
    case qmByte: {
        if (encoding == qrISO88591) {
            for (char16_t c : text) bits.AppendBits(c & 0xFF, 8);
        } else if (encoding == qrUTF8NoBOM || encoding == qrUTF8BOM) {
            // The mark is part of the segment's data, so the character count written for qrUTF8BOM
            // has to include these three bytes.
            if (encoding == qrUTF8BOM) {
                bits.AppendBits(0xEF, 8);
                bits.AppendBits(0xBB, 8);
                bits.AppendBits(0xBF, 8);
            }
            for (char b : Strings::Utf16ToUtf8(text)) bits.AppendBits(static_cast<uint8_t>(b), 8);
        }
        return;
    }
    default: FEncoderError = true; return;
    }
}

void TEncoder::WriteModeIndicator(TMode mode, TBitArray& bits) { bits.AppendBits(ModeIndicator(mode), 4); }

void TEncoder::WriteCharacterCount(int32_t count, int32_t versionNumber, TMode mode, TBitArray& bits) {
    if (versionNumber < 1 || versionNumber > 40) {
        FEncoderError = true;
        return;
    }
    const int32_t width = CountFieldWidth(mode, versionNumber);
    // A count that does not fit is refused, since AppendBits would keep only its low bits: a width
    // of 8 takes 255 but not 256.
    if (static_cast<int64_t>(count) > (int64_t{1} << width) - 1) {
        FEncoderError = true;
        return;
    }
    bits.AppendBits(count, width);
}

} // namespace Varno::Common::QRCode
