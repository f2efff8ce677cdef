#pragma once
// A PNG file read back with libpng, a reader independent of the one under test:
// as stored, or as a viewer shows it (8-bit RGBA, palettes and tRNS expanded,
// an opaque alpha added where the file has none), with its pHYs resolution.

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

struct TRgbaPng {
    bool Ok = false;
    std::string Error; // libpng's error or warnings
    uint32_t Width = 0;
    uint32_t Height = 0;
    int ColorType = -1; // as the file has it
    int BitDepth = -1;
    bool HasTransparency = false;                   // a tRNS chunk
    bool HasResolution = false;                     // a pHYs chunk
    uint32_t ResolutionX = 0, ResolutionY = 0;      // pixels per unit
    int ResolutionUnit = -1;                        // 1 = metre
    std::vector<uint8_t> Rgba;                      // rows top-down
    uint32_t PixelAt(uint32_t x, uint32_t y) const; // 0xAARRGGBB
};
TRgbaPng DecodePngRgba(const std::vector<uint8_t>& file);

} // namespace Testing
