// The raster's exchange with stream-persistent objects: through a temporary
// stream, which stays in memory for pictures up to 4 MiB.

#include "foundation/filetools/TemporaryStream.h"
#include "raster/Raster.h"
#include "raster/input/StreamPersist.h"

namespace Varno::Common::Raster {

void TRaster::Assign(IStreamPersist& Source) {
    FileTools::TTemporaryStream stream;
    Source.SaveToStream(stream);
    stream.SetPosition(0);
    LoadFromStream(stream);
}

void TRaster::AssignTo(IStreamPersist& Dest) {
    FileTools::TTemporaryStream stream;
    SaveBitmapToStream(stream);
    stream.SetPosition(0);
    Dest.LoadFromStream(stream);
}

} // namespace Varno::Common::Raster
