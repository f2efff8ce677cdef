#pragma once
// Test pictures as a PNG writer hands them to deflate: truecolour rows, each
// a filter byte 1 (Sub) followed by the bytes minus the byte one pixel left.

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace Varno::Common::Deflate::Testing {

struct TFilteredPicture {
    size_t Width = 0;
    size_t Height = 0;
    std::vector<uint8_t> Data; // Height rows of RowLength() bytes

    size_t RowLength() const { return 1 + 3 * Width; }
    const uint8_t* Row(size_t r) const { return Data.data() + r * RowLength(); }
};

// Applies the Sub filter to one RGB row of 3 × width bytes.
inline void SubFilterRow(const uint8_t* rgb, size_t width, uint8_t* out) {
    out[0] = 1;
    for (size_t i = 0; i < 3 * width; ++i) out[1 + i] = uint8_t(rgb[i] - (i >= 3 ? rgb[i - 3] : 0));
}

// A QR-like picture: a random grid of modules × modules (fixed seed), a
// light border of quietZone modules, drawn at size × size pixels with
// nearest-neighbour spreading (whole-pixel modules when size is no multiple).
inline TFilteredPicture QRLikePicture(size_t modules, size_t size, uint32_t seed, size_t quietZone = 4) {
    std::mt19937 random(seed);
    std::vector<uint8_t> dark(modules * modules);
    for (size_t r = 0; r < modules; ++r)
        for (size_t c = 0; c < modules; ++c) {
            const bool border = r < quietZone || c < quietZone || r >= modules - quietZone || c >= modules - quietZone;
            dark[r * modules + c] = !border && (random() & 1);
        }
    TFilteredPicture picture;
    picture.Width = picture.Height = size;
    picture.Data.resize(size * picture.RowLength());
    std::vector<uint8_t> rgb(3 * size);
    for (size_t y = 0; y < size; ++y) {
        const size_t mr = y * modules / size;
        for (size_t x = 0; x < size; ++x) {
            const uint8_t value = dark[mr * modules + x * modules / size] ? 0 : 255;
            rgb[3 * x] = rgb[3 * x + 1] = rgb[3 * x + 2] = value;
        }
        SubFilterRow(rgb.data(), size, picture.Data.data() + y * picture.RowLength());
    }
    return picture;
}

// Random colours everywhere: the worst case for any compressor.
inline TFilteredPicture NoisePicture(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    TFilteredPicture picture;
    picture.Width = picture.Height = size;
    picture.Data.resize(size * picture.RowLength());
    std::vector<uint8_t> rgb(3 * size);
    for (size_t y = 0; y < size; ++y) {
        for (auto& b : rgb) b = uint8_t(random());
        SubFilterRow(rgb.data(), size, picture.Data.data() + y * picture.RowLength());
    }
    return picture;
}

} // namespace Varno::Common::Deflate::Testing
