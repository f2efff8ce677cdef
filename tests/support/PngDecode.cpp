/*
 * Decodes a PNG held in memory through libpng's callbacks for reading, errors and warnings. One
 * routine serves both public functions: it reads the header, sets up the conversion to RGBA if
 * asked, then reads the rows into one block. Errors leave libpng by a long jump back into that
 * routine, while warnings gather in the same string and let decoding finish.
 */
#include "PngDecode.h"

#include <png.h>

#include <cstring>

namespace Testing {

namespace {

struct TMemoryReader {
    const std::vector<uint8_t>* File;
    size_t Offset;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* reader = static_cast<TMemoryReader*>(png_get_io_ptr(png));
    // png_error does not return, so a truncated file never reaches the copy below.
    if (reader->Offset + length > reader->File->size()) png_error(png, "read past the end of the file");
    std::memcpy(out, reader->File->data() + reader->Offset, length);
    reader->Offset += length;
}

void OnError(png_structp png, png_const_charp message) {
    *static_cast<std::string*>(png_get_error_ptr(png)) = std::string("error: ") + message;
    // libpng requires that an error handler does not return. The temporary string above is already
    // destroyed here, so the jump skips no destructor in this function.
    png_longjmp(png, 1);
}

// Warnings are collected rather than printed, so that a test can fail on them.
void OnWarning(png_structp png, png_const_charp message) {
    *static_cast<std::string*>(png_get_error_ptr(png)) += std::string("warning: ") + message + "; ";
}

} // namespace

namespace {

// toRgba: as a viewer shows it, into Pixels, and the tRNS and pHYs facts into extras.
TDecodedPng Decode(const std::vector<uint8_t>& file, bool toRgba, TRgbaPng* extras) {
    TDecodedPng result;
    std::string error;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, OnError, OnWarning);
    png_infop info = png_create_info_struct(png);
    TMemoryReader reader{&file, 0};
    std::vector<png_bytep> rows;
    // Zero on the direct call; an error jumps back here with 1, and the read structures are freed
    // on this path too.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        result.Ok = false;
        result.Error = error;
        return result;
    }
    png_set_read_fn(png, &reader, ReadFromMemory);
    png_read_info(png, info);
    // These facts are taken before the conversions are set up, so they describe the file and not
    // the converted pixels.
    result.Width = png_get_image_width(png, info);
    result.Height = png_get_image_height(png, info);
    result.ColorType = png_get_color_type(png, info);
    result.BitDepth = png_get_bit_depth(png, info);
    result.Interlace = png_get_interlace_type(png, info);
    if (toRgba) {
        extras->HasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
        png_uint_32 x = 0, y = 0;
        int unit = -1;
        if (png_get_pHYs(png, info, &x, &y, &unit) != 0) {
            extras->HasResolution = true;
            extras->ResolutionX = x;
            extras->ResolutionY = y;
            extras->ResolutionUnit = unit;
        }
        png_set_expand(png); // palette to RGB, tRNS to alpha, small depths to 8
        png_set_gray_to_rgb(png);
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        // Must follow the conversions and precede the channel and row size queries, which would
        // otherwise give the sizes before conversion.
        png_read_update_info(png, info);
    }
    result.Channels = png_get_channels(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    result.Pixels.resize(rowBytes * result.Height);
    // The row pointers point into Pixels, which must not be resized from here until the image is
    // read.
    for (uint32_t y = 0; y < result.Height; ++y) rows.push_back(result.Pixels.data() + y * rowBytes);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr); // checks the CRCs and the end of the data
    png_destroy_read_struct(&png, &info, nullptr);
    // A warning alone leaves the pixels complete but Ok false.
    result.Ok = error.empty();
    result.Error = error;
    return result;
}

} // namespace

TDecodedPng DecodePng(const std::vector<uint8_t>& file) { return Decode(file, false, nullptr); }

uint32_t TRgbaPng::PixelAt(uint32_t x, uint32_t y) const {
    // x and y must lie inside the image, as nothing checks them. With Width 10, pixel (3, 2)
    // starts at byte (2 * 10 + 3) * 4 = 92; bytes 11 22 33 FF there give 0xFF112233. The cast
    // keeps the product out of 32-bit arithmetic.
    const uint8_t* p = Rgba.data() + (static_cast<size_t>(y) * Width + x) * 4;
    return static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 |
           p[2];
}

TRgbaPng DecodePngRgba(const std::vector<uint8_t>& file) {
    TRgbaPng result;
    // Decode writes the transparency and resolution facts straight into result; the remaining
    // fields are carried over below.
    TDecodedPng decoded = Decode(file, true, &result);
    result.Ok = decoded.Ok;
    result.Error = decoded.Error;
    result.Width = decoded.Width;
    result.Height = decoded.Height;
    result.ColorType = decoded.ColorType;
    result.BitDepth = decoded.BitDepth;
    result.Rgba = std::move(decoded.Pixels);
    return result;
}

} // namespace Testing
