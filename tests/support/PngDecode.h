#pragma once
// A PNG file read back with libpng, a reader independent of the one under test.

#include <cstdint>
#include <string>
#include <vector>

namespace Testing {

struct TDecodedPng {
    bool Ok = false;
    std::string Error;
    uint32_t Width = 0;
    uint32_t Height = 0;
    int ColorType = -1;
    int BitDepth = -1;
    int Interlace = -1;
    int Channels = 0;            // 3 or 4
    std::vector<uint8_t> Pixels; // rows top-down, R G B (A)
};
// Decoded with libpng; any error or warning of libpng makes Ok false.
TDecodedPng DecodePng(const std::vector<uint8_t>& file);

} // namespace Testing
