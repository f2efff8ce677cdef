#pragma once
// TQRCodeRaster: the raster of one saved picture. Generate encodes the text and
// draws the symbol as a Size x Size colour pane, scaled by nearest neighbour
// from the module grid (see ModuleScaler.h); nothing else is held.

#include <cstdint>
#include <string>

#include "encoder/SymbolOptions.h"
#include "raster/Raster.h"

namespace QRCodeGenerator {

// The largest picture side whose pane still fits a signed 32-bit size.
constexpr int32_t kMaxPictureSize = 26754;

class TQRCodeRaster : public Varno::Common::Raster::TRaster {
public:
    // Called once on a new, empty raster. Afterwards the raster is Size x Size,
    // holds only the rpRGB pane and has TransparentColor = BackgroundColor.
    // Raises, in this order: the facade's exception for a text that fits no
    // version, EArgumentError for Size outside 1..26754, EArgumentError for a
    // grid without modules.
    // Options: the opt-in symbol choices of TQCodeGenerator (none for COM).
    void Generate(int32_t Color, int32_t BackgroundColor, uint32_t Encoding, int32_t Size, int32_t QuietZone,
                  const std::u16string& Data, const Varno::Common::QRCode::TSymbolOptions& Options = {});
};

} // namespace QRCodeGenerator
