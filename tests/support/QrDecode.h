#pragma once
// QR symbols decoded by zbar, an independent decoder. Binary mode makes zbar
// hand back the raw bytes of the segments, with no character conversion;
// text mode gives what a reader shows, in UTF-8.

#include <cstdint>
#include <string>
#include <vector>

namespace Testing {

// The bytes of every QR symbol zbar finds in an 8-bit grey image (rows
// top-down, width * height bytes, 0 black), in the order zbar reports them.
std::vector<std::string> DecodeQr(int32_t width, int32_t height, const std::vector<uint8_t>& grey, bool binary = true);

} // namespace Testing
