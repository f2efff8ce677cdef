#pragma once
// Taking apart the PNG files the raster writes: the chunk list byte by byte,
// the image data inflated with zlib to check the filtering, and pngcheck's
// verdict. The pixels are read back with DecodePng of the test support.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Testing {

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
