// BMP output: the representation pane is a BMP file image already, written out in one go.

#include "raster/BitmapDataStream.h"
#include "raster/Raster.h"

namespace Varno::Common::Raster {

void TRaster::SaveBitmapToStream(Streams::TStream& Stream) {
    const TRasterPane pane = ReprestationPane();
    TBitmapDataStream data(FPanes[pane], PaneSize());
    data.SaveToStream(Stream);
}

} // namespace Varno::Common::Raster
