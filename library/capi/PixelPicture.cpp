/*
 * Checks a caller's pixel buffer and presents it as rows of grey bytes. The constructor does all
 * the work: it validates the arguments in an order where each check relies on the ones before it,
 * then either points the view at the caller's memory or fills FGrey and points the view there. The
 * view is therefore valid only as long as the memory behind it.
 */
#include "PixelPicture.h"

#include <cstdint>
#include <string>

#include "ApiErrors.h"
#include "decoder/GreyLevel.h"
#include "tessera.h"

namespace Tessera::CApi {

namespace {

using Varno::Common::EInvalidArgument;

struct TFormat {
    const char* Name;
    int32_t Bytes; // per pixel
    int32_t Red;   // offsets of the channels in a pixel
    int32_t Green;
    int32_t Blue;
};

// By TESSERA_PIXELS_* value.
constexpr TFormat kFormats[] = {
    {"grey", 1, 0, 0, 0}, {"RGB", 3, 0, 1, 2}, {"RGBA", 4, 0, 1, 2}, {"BGR", 3, 2, 1, 0}, {"BGRA", 4, 2, 1, 0},
};

// One loop per layout, so that the channel offsets are constants in it.
template <int32_t Bytes, int32_t Red, int32_t Green, int32_t Blue>
void ToGrey(const uint8_t* pixels, int32_t width, int32_t height, ptrdiff_t stride, uint8_t* grey) {
    for (int32_t y = 0; y < height; ++y) {
        // y is widened to ptrdiff_t for the product. Starting each row from its stride skips
        // padding, while grey runs on without gaps.
        const uint8_t* in = pixels + y * stride;
        for (int32_t x = 0; x < width; ++x, in += Bytes, ++grey)
            *grey = Varno::Common::QRDecoder::GreyLevel(in[Red], in[Green], in[Blue]);
    }
}

// Grey has no case because the constructor returns before calling this for grey pixels.
void Convert(int32_t format, const uint8_t* pixels, int32_t width, int32_t height, ptrdiff_t stride, uint8_t* grey) {
    switch (format) {
    case TESSERA_PIXELS_RGB: ToGrey<3, 0, 1, 2>(pixels, width, height, stride, grey); break;
    case TESSERA_PIXELS_RGBA: ToGrey<4, 0, 1, 2>(pixels, width, height, stride, grey); break;
    case TESSERA_PIXELS_BGR: ToGrey<3, 2, 1, 0>(pixels, width, height, stride, grey); break;
    case TESSERA_PIXELS_BGRA: ToGrey<4, 2, 1, 0>(pixels, width, height, stride, grey); break;
    default: break;
    }
}

} // namespace

TPixelPicture::TPixelPicture(const char* function, const void* pixels, int32_t width, int32_t height, ptrdiff_t stride,
                             int32_t format) {
    const auto* bytes = static_cast<const uint8_t*>(RequirePointer(pixels, function, "pixels"));
    const std::string name(function);
    // Has to precede the lookup below, where format is the index into kFormats.
    if (format < TESSERA_PIXELS_GREY || format > TESSERA_PIXELS_BGRA)
        Raise(EInvalidArgument(name + ": the pixel format " + std::to_string(format) + " is out of range 0 to 4."));
    if (width < 1 || height < 1)
        Raise(EInvalidArgument(name + ": the size " + std::to_string(width) + " x " + std::to_string(height) +
                               " is out of range: width and height are 1 or more."));
    const TFormat& layout = kFormats[format];
    // Widened before multiplying, so a large width cannot overflow 32 bits. Three RGB pixels need
    // 9 bytes: a stride of 8 is refused, 12 leaves 3 bytes of padding. As row is at least 1, zero
    // and negative strides are refused too.
    const ptrdiff_t row = static_cast<ptrdiff_t>(width) * layout.Bytes;
    if (stride < row)
        Raise(EInvalidArgument(name + ": the stride " + std::to_string(stride) + " is below the " +
                               std::to_string(row) + " bytes of a row of " + std::to_string(width) + " " + layout.Name +
                               " pixels."));
    // Divides instead of multiplying, because the product stride * height is the very value that
    // could overflow.
    if (stride > PTRDIFF_MAX / height)
        Raise(EInvalidArgument(name + ": " + std::to_string(height) + " rows of stride " + std::to_string(stride) +
                               " exceed the address space."));
    if (format == TESSERA_PIXELS_GREY) {
        FView = {bytes, width, height, stride};
        return;
    }
    FGrey.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    Convert(format, bytes, width, height, stride, FGrey.data());
    // The converted rows are packed, so the stride equals the width.
    FView = {FGrey.data(), width, height, width};
}

} // namespace Tessera::CApi
