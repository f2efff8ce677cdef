/*
 * Encodes a text and paints its symbol into the raster's own colour pane. The checks on text, size
 * and empty grid all come before the pane is sized, so a rejected call leaves the raster as it
 * was.
 */
#include "generator/QRCodeRaster.h"

#include "foundation/core/Exception.h"
#include "foundation/core/Raise.h"
#include "generator/ModuleScaler.h"
#include "generator/SymbolGrid.h"

namespace QRCodeGenerator {

using Varno::Common::EArgumentError;
using namespace Varno::Common::Raster;

void TQRCodeRaster::Generate(int32_t Color, int32_t BackgroundColor, uint32_t Encoding, int32_t Size, int32_t QuietZone,
                             const std::u16string& Data, const Varno::Common::QRCode::TSymbolOptions& Options) {
    // The symbol first: a text that fits no symbol says so whatever the size.
    const TModuleGrid grid = EncodeModuleGrid(Data, Encoding, QuietZone, Options);
    if (Size <= 0 || Size > kMaxPictureSize)
        Raise(EArgumentError("Picture size " + std::to_string(Size) + " is out of range: it must be 1 to " +
                             std::to_string(kMaxPictureSize) + " pixels."));
    // An empty grid has no cells for the scaler to read.
    if (grid.Rows == 0 || grid.Columns == 0)
        Raise(EArgumentError("Nothing to draw: the text gives a symbol without modules."));

    SetSize(Size, Size, false);
    InitPaneForOverwrite(rpRGB); // the scaler sets every pixel
    uint8_t* top = PaneRow(rpRGB, 0);
    // Byte distance between neighbouring rows, taken from the pane itself so that no row layout is
    // assumed here. With Size 1 there is no row 1 to ask for, hence 0.
    const std::ptrdiff_t step = Size > 1 ? PaneRow(rpRGB, 1) - top : 0;
    ScaleModules(grid.Cells.data(), grid.Rows, Size, Color, BackgroundColor, TPictureRows{top, step});
    SetTransparentColor(BackgroundColor);
}

} // namespace QRCodeGenerator
