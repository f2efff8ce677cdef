#pragma once
// Inputs for the encoder tests, all from fixed seeds.

#include "SubFilteredPicture.h"

#include <cstdint>
#include <random>
#include <vector>

namespace Varno::Common::Deflate::Testing {

inline std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size);
    for (auto& b : bytes) b = uint8_t(random());
    return bytes;
}

// Bytes drawn from a few values with runs, like sparse image data or text.
inline std::vector<uint8_t> SkewedBytes(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size;) {
        const uint8_t value = uint8_t("\0\0\0\x01\xFF"
                                      "abc"[random() % 8]);
        for (size_t run = 1 + random() % 20; run > 0 && i < size; --run) bytes[i++] = value;
    }
    return bytes;
}

inline std::vector<uint8_t> Repeated(const std::vector<uint8_t>& row, size_t times) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < times; ++i) bytes.insert(bytes.end(), row.begin(), row.end());
    return bytes;
}

inline std::vector<uint8_t> PictureBytes(size_t modules, size_t size, uint32_t seed) {
    return QRLikePicture(modules, size, seed).Data;
}

} // namespace Varno::Common::Deflate::Testing
