/*
 * Brings PNG and BMP file images to one form, RGB bytes with the top row first and no padding, so
 * that pictures from either format can be compared byte for byte. Input that fails a reader's
 * checks raises std::runtime_error. The QR decoder takes the same form and reduces it to grey
 * first.
 */
#include "PictureCheck.h"

#include <png.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "PngDecode.h"
#include "QrDecode.h"

namespace TesseraTest {

// x and y must lie inside the picture; bytes 12 34 56 give 0x563412.
uint32_t TPicture::At(int32_t x, int32_t y) const {
    const uint8_t* p = &Rgb[(static_cast<size_t>(y) * Width + x) * 3];
    return p[0] | p[1] << 8 | p[2] << 16;
}

namespace {

// The top byte is cast before its shift, since 0x80 or more would reach the sign bit of an int.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

} // namespace

TPicture ReadPng(const std::vector<uint8_t>& bytes) {
    Testing::TDecodedPng png = Testing::DecodePng(bytes);
    if (!png.Ok) throw std::runtime_error("libpng refused the picture: " + png.Error);
    if (png.ColorType != PNG_COLOR_TYPE_RGB || png.BitDepth != 8) throw std::runtime_error("not 8-bit RGB");
    TPicture picture;
    picture.Width = static_cast<int32_t>(png.Width);
    picture.Height = static_cast<int32_t>(png.Height);
    picture.ColorType = png.ColorType;
    picture.BitDepth = png.BitDepth;
    picture.Rgb = std::move(png.Pixels);
    return picture;
}

TPicture ReadBmp(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') throw std::runtime_error("not a BMP");
    TPicture picture;
    picture.Width = static_cast<int32_t>(Le32(bytes, 18));
    picture.Height = static_cast<int32_t>(Le32(bytes, 22));
    // BMP rows are padded to a multiple of four bytes: 150 pixels take 450 bytes, stored as 452.
    const size_t stride = (static_cast<size_t>(picture.Width) * 3 + 3) & ~size_t(3);
    // An exact match also keeps every row read below inside the data.
    if (bytes.size() != 54 + stride * picture.Height) throw std::runtime_error("BMP size does not match its header");
    picture.Rgb.resize(static_cast<size_t>(picture.Width) * picture.Height * 3);
    for (int32_t y = 0; y < picture.Height; ++y) {
        const uint8_t* row = bytes.data() + 54 + stride * (picture.Height - 1 - y); // bottom-up
        for (int32_t x = 0; x < picture.Width; ++x) {
            uint8_t* out = &picture.Rgb[(static_cast<size_t>(y) * picture.Width + x) * 3];
            out[0] = row[3 * x + 2];
            out[1] = row[3 * x + 1];
            out[2] = row[3 * x];
        }
    }
    return picture;
}

std::vector<std::string> DecodeQr(const TPicture& picture) {
    // One byte per pixel, the plain mean of the channels: 7, 7, 0 becomes 4.
    std::vector<uint8_t> grey(static_cast<size_t>(picture.Width) * picture.Height);
    for (size_t i = 0; i < grey.size(); ++i)
        grey[i] = static_cast<uint8_t>((picture.Rgb[3 * i] + picture.Rgb[3 * i + 1] + picture.Rgb[3 * i + 2]) / 3);
    return Testing::DecodeQr(picture.Width, picture.Height, grey);
}

} // namespace TesseraTest
