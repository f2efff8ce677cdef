#pragma once
// Mode choice: the data mode that carries a text under an input encoding.

#include <string_view>

#include "encoder/Mode.h"
#include "encoder/QRCodeEncoding.h"

namespace Varno::Common::QRCode::Fast {

// The ten characters of numeric mode.
inline bool IsDigit(char16_t c) noexcept { return c >= u'0' && c <= u'9'; }

// The mode for the text; under qrAuto it rewrites encoding to qrISO88591 or
// qrUTF8BOM for byte mode. The same choice as TEncoder::SelectMode.
TMode ChooseMode(std::u16string_view text, TQRCodeEncoding& encoding) noexcept;

} // namespace Varno::Common::QRCode::Fast
