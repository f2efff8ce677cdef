#pragma once
// The grey pictures the driver reads: its own copies where a caller's view
// will not do (a raster's colour pane, a half-size retry).

#include <cstdint>
#include <vector>

#include "decoder/QRDecoder.h"

namespace Varno::Common::Raster {
class TRaster;
}

namespace Varno::Common::QRDecoder::Driver {

struct TGreyBuffer {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint8_t> Pixels; // Width bytes per row
    TGreyView View() const noexcept { return {Pixels.data(), Width, Height, Width}; }
};

// The raster's colour pane as grey, 0.299 R + 0.587 G + 0.114 B rounded;
// empty when the raster has no picture.
TGreyBuffer GreyOfRaster(const Raster::TRaster& raster);

// Half the size each way (rounded down), each pixel the mean of the 2 x 2 it
// covers: blur and noise average out, thin modules stay at least a pixel.
TGreyBuffer HalfSize(const TGreyView& picture);

} // namespace Varno::Common::QRDecoder::Driver
