#pragma once
// Test tools for saved pictures as RGB: PNG read back through the shared
// libpng reader, BMP pixels from the file image, and QR decoding through
// the shared zbar decoder.

#include <cstdint>
#include <string>
#include <vector>

namespace TesseraTest {

struct TPicture {
    int32_t Width = 0;
    int32_t Height = 0;
    int ColorType = -1; // PNG colour type (2 = RGB); -1 for a BMP
    int BitDepth = 0;
    std::vector<uint8_t> Rgb;                // top row first, red, green, blue
    uint32_t At(int32_t x, int32_t y) const; // as a colour value 0x00BBGGRR
};

// Raises std::runtime_error when libpng refuses the data or it is not 8-bit RGB.
TPicture ReadPng(const std::vector<uint8_t>& bytes);
// The pixels of a 24-bit BMP file image; raises when the headers do not fit.
TPicture ReadBmp(const std::vector<uint8_t>& bytes);

// The texts of all QR symbols zbar finds (raw bytes, no character conversion).
std::vector<std::string> DecodeQr(const TPicture& picture);

} // namespace TesseraTest
