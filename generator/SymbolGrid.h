#pragma once
// The module grid of one text: a fresh symbol facade is given the encoding
// (its low 8 bits) and the quiet zone first and the text last, so the text is
// encoded once, under its own encoding. (Text first would encode it under the
// facade's default UTF-8 as well, and fail for texts that only fit their own
// encoding, such as 3,000 digits under qrNumeric.)

#include <cstdint>
#include <string>

#include "generator/QCodeGenerator.h"

namespace QRCodeGenerator {

// Raises the facade's exception when no version holds the text.
TModuleGrid EncodeModuleGrid(const std::u16string& data, uint32_t encoding, int32_t quietZone);

} // namespace QRCodeGenerator
