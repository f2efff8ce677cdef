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

// A symbol as zbar reads it in binary mode, with the FNC1 it reports:
// Gs1 for FNC1 in first position, Aim for FNC1 in second position (whose
// application indicator zbar puts before the data: "a", or two digits).
struct TDecodedQr {
    std::string Data;
    bool Gs1 = false;
    bool Aim = false;
};
std::vector<TDecodedQr> DecodeQrSymbols(int32_t width, int32_t height, const std::vector<uint8_t>& grey);

} // namespace Testing
