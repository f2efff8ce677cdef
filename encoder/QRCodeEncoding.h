#pragma once
// How a text becomes symbol data; the same values as the automation
// interface's TQREncoding.

#include <cstdint>

namespace Varno::Common::QRCode {

enum TQRCodeEncoding : uint8_t {
    qrAuto = 0,         // numeric, alphanumeric or bytes, whichever fits the whole text
    qrNumeric = 1,      // digits only; other characters are dropped
    qrAlphanumeric = 2, // the 45 characters of the alphanumeric table; others dropped
    qrISO88591 = 3,     // one byte per character up to U+00FF; others dropped
    qrUTF8NoBOM = 4,    // UTF-8 bytes
    qrUTF8BOM = 5,      // EF BB BF, then UTF-8 bytes
};

} // namespace Varno::Common::QRCode
