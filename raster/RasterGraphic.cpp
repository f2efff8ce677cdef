// LoadPaneFromGraphic: a picture drawn onto a white 24-bit bitmap, whose BMP
// file image is written straight into the pane (same layout, same size).

#include "raster/BitmapDataStream.h"
#include "raster/Graphic.h"
#include "raster/Raster.h"

namespace Varno::Common::Raster {

void TRaster::LoadPaneFromGraphic(TRasterPane Pane, IGraphic& Graphic) {
    const int32_t width = Graphic.GetWidth();
    const int32_t height = Graphic.GetHeight();
    if (width != FWidth || height != FHeight) {
        CheckSize(width, height);
        ReleasePanes();
        FWidth = width;
        FHeight = height;
    }
    TBitmap24 bitmap(FWidth, FHeight);
    bitmap.LockSurface();
    struct TUnlock {
        TBitmap24& Bitmap;
        ~TUnlock() { Bitmap.UnlockSurface(); }
    } unlock{bitmap};
    Graphic.Draw(bitmap, 0, 0);
    InitPane(Pane);
    TBitmapDataStream stream(FPanes[Pane], PaneSize());
    bitmap.SaveToStream(stream);
}

} // namespace Varno::Common::Raster
