/*
 * Makes the driver's own grey pictures, tightly packed with a stride equal to the width, from a
 * raster's colour pane or by halving an existing view.
 */
#include "decoder/GreyPicture.h"

#include "decoder/GreyLevel.h"

#include "raster/Raster.h"

namespace Varno::Common::QRDecoder::Driver {

TGreyBuffer GreyOfRaster(const Raster::TRaster& raster) {
    TGreyBuffer grey;
    const auto pane = raster.GetPane(Raster::rpRGB);
    // The 0 x 0 buffer returned here makes DecodeGrey give an empty list rather than an error.
    if (!raster.HasImage() || pane == nullptr) {
        return grey;
    }
    grey.Width = raster.GetWidth();
    grey.Height = raster.GetHeight();
    grey.Pixels.resize(static_cast<size_t>(grey.Width) * static_cast<size_t>(grey.Height));
    for (int32_t y = 0; y < grey.Height; ++y) {
        const uint8_t* bgr = raster.PaneRow(pane, y);
        uint8_t* out = grey.Pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(grey.Width);
        // The pane stores blue first, so the indices run backwards to suit GreyLevel's red, green,
        // blue.
        for (int32_t x = 0; x < grey.Width; ++x, bgr += 3) out[x] = GreyLevel(bgr[2], bgr[1], bgr[0]);
    }
    return grey;
}

TGreyBuffer HalfSize(const TGreyView& picture) {
    TGreyBuffer half;
    // An odd last column or row is dropped: width 5 gives 2, and 2 * x + 1 stays within the
    // source.
    half.Width = picture.Width / 2;
    half.Height = picture.Height / 2;
    half.Pixels.resize(static_cast<size_t>(half.Width) * static_cast<size_t>(half.Height));
    for (int32_t y = 0; y < half.Height; ++y) {
        const uint8_t* a = picture.Pixels + (2 * y) * picture.Stride;
        const uint8_t* b = a + picture.Stride;
        uint8_t* out = half.Pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(half.Width);
        for (int32_t x = 0; x < half.Width; ++x) {
            // Adding 2 rounds to nearest: 10, 10, 11, 11 sum to 42 and give 11.
            out[x] = static_cast<uint8_t>((a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1] + 2) / 4);
        }
    }
    return half;
}

} // namespace Varno::Common::QRDecoder::Driver
