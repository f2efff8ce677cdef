#pragma once
// What the picture fuzz targets share: their decoder memory limit, the
// layout every pane must keep after a load, and the pixel comparison of the
// round trips through our own writers.

#include <cstring>

#include "FuzzSupport.h"
#include "raster/Raster.h"

namespace Tessera::Fuzz {

using Varno::Common::Raster::TRaster;
using Varno::Common::Raster::TRasterPane;

// The decoders' memory limit while fuzzing, below the default 256 MiB: a
// few bytes can announce a picture of that size, and instrumented code takes
// seconds to fill it; the limit's check is the same at any value.
constexpr int64_t kFuzzDecoderLimit = int64_t{4} << 20;

// Every pane has the raster's size in its BMP headers, zero padding after
// each row, and the panes that hold grey pixels only hold grey pixels.
inline void RequirePaneLayout(const TRaster& raster) {
    using namespace Varno::Common::Raster;
    const int32_t width = raster.GetWidth(), height = raster.GetHeight();
    Require(width >= 0 && height >= 0, "a size of 0 or more");
    for (int32_t slot = 0; slot < kPaneCount; ++slot) {
        const auto pane = static_cast<TRasterPane>(slot);
        const PBitmapData data = raster.GetPane(pane);
        if (!raster.HasImage()) {
            Require(data == nullptr, "an empty raster has no panes");
            continue;
        }
        if (data == nullptr) continue;
        Require(data->BitmapFileHeader.bfType == 0x4D42, "a pane starts with BM");
        Require(data->BitmapFileHeader.bfSize == static_cast<uint32_t>(raster.PaneSize()), "bfSize is PaneSize");
        Require(data->BitmapInfoHeader.biWidth == width && data->BitmapInfoHeader.biHeight == height,
                "the pane header has the raster's size");
        Require(data->BitmapInfoHeader.biBitCount == 24, "24 bits per pixel");
        const bool grey =
            pane == rpR || pane == rpG || pane == rpB || pane == rpAlpha || pane == rpH || pane == rpL || pane == rpS;
        const size_t pixelBytes = 3 * static_cast<size_t>(width);
        const size_t stride = static_cast<size_t>(raster.RowStride());
        for (int32_t row = 0; row < height; ++row) {
            const uint8_t* bytes = raster.PaneRow(data, row);
            for (size_t k = pixelBytes; k < stride; ++k) Require(bytes[k] == 0, "row padding is zero");
            if (grey)
                for (size_t k = 0; k < pixelBytes; k += 3)
                    Require(bytes[k] == bytes[k + 1] && bytes[k] == bytes[k + 2], "a grey pane holds grey pixels");
        }
    }
    if (!raster.HasImage()) return;
    Require(raster.GetPane(rpRGB) != nullptr, "a loaded picture has its colour pane");
    if (raster.GetPane(rpBetha) != nullptr) Require(raster.GetPane(rpAlpha) != nullptr, "rpBetha comes with rpAlpha");
    const bool split = raster.GetPane(rpR) != nullptr;
    Require(split == (raster.GetPane(rpG) != nullptr) && split == (raster.GetPane(rpB) != nullptr),
            "rpR, rpG and rpB come together");
}

// The pixels (not the headers) of pane a of one raster and pane b of another.
inline bool SamePixels(const TRaster& first, TRasterPane a, const TRaster& second, TRasterPane b) {
    if (first.GetWidth() != second.GetWidth() || first.GetHeight() != second.GetHeight()) return false;
    const size_t pixelBytes = 3 * static_cast<size_t>(first.GetWidth());
    for (int32_t row = 0; row < first.GetHeight(); ++row)
        if (std::memcmp(first.PaneRow(a, row), second.PaneRow(b, row), pixelBytes) != 0) return false;
    return true;
}

} // namespace Tessera::Fuzz
