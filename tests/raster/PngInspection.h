#pragma once
// Reading back the PNG files the raster writes: libpng decodes the pixels
// (a real reader), the chunk list is taken apart byte by byte, and zlib
// inflates the image data to check the filtering.

#include <cstdint>
#include <filesystem>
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

struct TChunk {
    std::string Type;
    std::vector<uint8_t> Data;
    bool CrcOk = false;
};
// The chunks after the signature; throws std::runtime_error when the layout is broken.
std::vector<TChunk> SplitChunks(const std::vector<uint8_t>& file);
// The concatenated IDAT data, inflated.
std::vector<uint8_t> InflateImageData(const std::vector<TChunk>& chunks);

// pngcheck's verdict on a file: empty when it finds no error, else its output.
std::string PngCheck(const std::vector<uint8_t>& file, const std::filesystem::path& folder);

} // namespace Testing
