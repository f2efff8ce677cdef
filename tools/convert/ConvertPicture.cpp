#include "ConvertPicture.h"

#include <cstring>

#include "foundation/core/Exception.h"
#include "foundation/core/Raise.h"
#include "foundation/streams/FileStream.h"
#include "foundation/streams/PathText.h"
#include "generator/Destination.h"
#include "raster/Raster.h"

namespace Tessera::Tool::Convert {

namespace {

using Varno::Common::Raster::TRaster;
using Varno::Common::Raster::TRasterPane;
namespace Streams = Varno::Common::Streams;

void Write(TRaster& raster, TPictureFormat format, Streams::TStream& stream) {
    if (format == TPictureFormat::Png)
        raster.SavePNGImageToStream(stream);
    else
        raster.SaveBitmapToStream(stream);
}

// A raster whose colour pane is a copy of pane: every pane has the same
// layout, so the copy is one block.
void CopyPane(TRaster& source, TRasterPane pane, TRaster& target) {
    target.SetSize(source.GetWidth(), source.GetHeight());
    const auto size = static_cast<std::size_t>(source.PaneSize());
    std::memcpy(target.LockPane(Varno::Common::Raster::rpRGB), source.LockPane(pane), size);
}

} // namespace

void ConvertPicture(const TConvertOptions& options) {
    TRaster raster;
    {
        Streams::TFileStream input(Streams::Utf8ToPath(options.Input), Streams::fmOpenRead | Streams::fmShareDenyWrite);
        raster.LoadFromStream(input);
    }
    if (!raster.HasImage()) Raise(Varno::Common::Exception(options.Input + ": no picture was read"));
    if (options.Pane) raster.LockPane(*options.Pane); // derived panes are made before the flip turns them all
    if (options.Flip) raster.FlipVertical();

    QRCodeGenerator::TFileDestination destination(Streams::Utf8ToPath(options.Output));
    if (options.Pane) {
        TRaster pane;
        CopyPane(raster, *options.Pane, pane);
        Write(pane, options.Format, destination.Open());
    } else {
        Write(raster, options.Format, destination.Open());
    }
    destination.Commit();
}

} // namespace Tessera::Tool::Convert
