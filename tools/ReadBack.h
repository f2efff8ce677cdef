#pragma once
// The one place where the tool reads a picture it wrote back from its pixels:
// the QR code reader is built for Linux only, so Windows has the same calls
// that say so.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace Tessera::Tool {

// Whether this build can read pictures back (false on Windows).
bool CanReadBack() noexcept;
// What --verify is refused with where it cannot.
constexpr const char* kNoReadBack = "--verify is not available on Windows: the QR code reader is built for Linux only";

// Decodes picture (the bytes of a PNG or BMP file) and raises
// std::runtime_error when it does not show one symbol of exactly text:
// "verify: no symbol read back", "verify: read back N symbols instead of one",
// "verify: read back \"READ\" instead of \"TEXT\"" (both as JSON strings,
// so that any text stays on one line), or for long texts "verify: read back a text of
// N bytes that differs from the line's M bytes at byte K". A picture that
// cannot be loaded (one too large for the readers' memory limit) raises
// "verify: cannot read the picture back: " and the reader's message.
void CheckReadBack(std::span<const uint8_t> picture, const std::string& text);

} // namespace Tessera::Tool
