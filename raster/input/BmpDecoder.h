#pragma once
// TBmpDecoder: our reader of BMP files (Windows and OS/2 headers; 1, 4, 8,
// 16, 24 and 32 bits per pixel; uncompressed, bit fields, RLE8 and RLE4;
// bottom-up and top-down rows). Alpha bytes are not used: the picture is
// opaque, as platform bitmaps draw it.

#include "raster/input/DecodedPicture.h"

namespace Varno::Common::Raster {

class TBmpDecoder final : public TSampledDecoder<IPictureDecoder> {
public:
    // Pixel data that ends early leaves the rows read so far (the others
    // black) and raises EInvalidGraphic.
    void LoadFromStream(Streams::TStream& stream) override;
};

} // namespace Varno::Common::Raster
