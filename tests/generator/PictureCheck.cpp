#include "PictureCheck.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <png.h>
#include <stdexcept>
#include <zbar.h>

namespace TesseraTest {
using namespace zbar;

uint32_t TPicture::At(int32_t x, int32_t y) const {
    const uint8_t* p = &Rgb[(static_cast<size_t>(y) * Width + x) * 3];
    return p[0] | p[1] << 8 | p[2] << 16;
}

namespace {

struct TReader {
    const std::vector<uint8_t>* Bytes;
    size_t Offset;
};

void ReadCallback(png_structp png, png_bytep data, png_size_t length) {
    auto* reader = static_cast<TReader*>(png_get_io_ptr(png));
    if (reader->Offset + length > reader->Bytes->size()) png_error(png, "read past the end of the data");
    std::memcpy(data, reader->Bytes->data() + reader->Offset, length);
    reader->Offset += length;
}

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

} // namespace

TPicture ReadPng(const std::vector<uint8_t>& bytes) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    TReader reader{&bytes, 0};
    TPicture picture;
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        throw std::runtime_error("libpng refused the picture");
    }
    png_set_read_fn(png, &reader, ReadCallback);
    png_read_info(png, info);
    picture.Width = static_cast<int32_t>(png_get_image_width(png, info));
    picture.Height = static_cast<int32_t>(png_get_image_height(png, info));
    picture.ColorType = png_get_color_type(png, info);
    picture.BitDepth = png_get_bit_depth(png, info);
    if (picture.ColorType != PNG_COLOR_TYPE_RGB || picture.BitDepth != 8) png_error(png, "not 8-bit RGB");
    picture.Rgb.resize(static_cast<size_t>(picture.Width) * picture.Height * 3);
    for (int32_t y = 0; y < picture.Height; ++y) rows.push_back(picture.Rgb.data() + static_cast<size_t>(y) * picture.Width * 3);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr); // checks the CRCs and the end of the data
    png_destroy_read_struct(&png, &info, nullptr);
    return picture;
}

TPicture ReadBmp(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') throw std::runtime_error("not a BMP");
    TPicture picture;
    picture.Width = static_cast<int32_t>(Le32(bytes, 18));
    picture.Height = static_cast<int32_t>(Le32(bytes, 22));
    const size_t stride = (static_cast<size_t>(picture.Width) * 3 + 3) & ~size_t(3);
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
    std::vector<uint8_t> grey(static_cast<size_t>(picture.Width) * picture.Height);
    for (size_t i = 0; i < grey.size(); ++i)
        grey[i] = static_cast<uint8_t>((picture.Rgb[3 * i] + picture.Rgb[3 * i + 1] + picture.Rgb[3 * i + 2]) / 3);
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_BINARY, 1);
    zbar_image_t* image = zbar_image_create();
    zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image, static_cast<unsigned>(picture.Width), static_cast<unsigned>(picture.Height));
    zbar_image_set_data(image, grey.data(), grey.size(), nullptr);
    zbar_scan_image(scanner, image);
    std::vector<std::string> texts;
    for (const zbar_symbol_t* symbol = zbar_image_first_symbol(image); symbol; symbol = zbar_symbol_next(symbol))
        texts.emplace_back(zbar_symbol_get_data(symbol), zbar_symbol_get_data_length(symbol));
    zbar_image_destroy(image);
    zbar_image_scanner_destroy(scanner);
    return texts;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace TesseraTest
