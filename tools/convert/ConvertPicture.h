#pragma once
// What tessera-convert does: load a picture with TRaster::LoadFromStream and
// write it, or one of its panes, as PNG or BMP.

#include "ConvertOptions.h"

namespace Tessera::Tool::Convert {

// Reads options.Input, takes options.Pane (the picture itself when empty),
// flips it with options.Flip, and writes options.Output in options.Format;
// the file is replaced only by a complete picture. Raises the reader's or
// writer's error (Varno::Common::Exception), or Exception "IN: no picture
// was read" when the file gave none (a cursor, a file of one byte).
void ConvertPicture(const TConvertOptions& options);

} // namespace Tessera::Tool::Convert
