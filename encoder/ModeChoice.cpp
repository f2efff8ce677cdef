#include "encoder/ModeChoice.h"

#include "encoder/AlphanumericTable.h"

namespace Varno::Common::QRCode::Fast {

TMode ChooseMode(std::u16string_view text, TQRCodeEncoding& encoding) noexcept {
    switch (encoding) {
    case qrNumeric: return qmNumeric;
    case qrAlphanumeric: return qmAlphanumeric;
    case qrAuto: break;
    default: return qmByte;
    }
    // The narrowest class that holds every character: 0 digits, 1 alphanumeric,
    // 2 up to U+00FF, 3 beyond (and the empty text, which carries a BOM).
    int32_t widest = text.empty() ? 3 : 0;
    for (char16_t c : text) {
        const int32_t kind = c > 0xFF ? 3 : IsDigit(c) ? 0 : Detail::AlphanumericValueOf(c) >= 0 ? 1 : 2;
        if (kind > widest) widest = kind;
        if (widest == 3) break;
    }
    switch (widest) {
    case 0: return qmNumeric;
    case 1: return qmAlphanumeric;
    case 2: encoding = qrISO88591; return qmByte;
    default: encoding = qrUTF8BOM; return qmByte;
    }
}

} // namespace Varno::Common::QRCode::Fast
