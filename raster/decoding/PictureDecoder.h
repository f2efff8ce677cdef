#pragma once
// What LoadFromStream asks of every picture decoder: the target's own
// (raster/input/PlatformDecoders.h), the icon reader and the WebP binding.
// Every decoder keeps the bounds of PictureLimits.h.
//
// A decoder loads from a stream at its current position and leaves the
// stream after what it read. After a load, also a failed one, GetWidth and
// GetHeight give what was decoded (0 when nothing was): a failure after a
// size is known leaves a partial picture that can still be drawn.

#include "foundation/streams/Stream.h"
#include "raster/Graphic.h"

namespace Varno::Common::Raster {

class IPictureDecoder : public IGraphic {
public:
    // Raises an exception derived from Varno::Common::Exception on failure.
    virtual void LoadFromStream(Streams::TStream& stream) = 0;
};

} // namespace Varno::Common::Raster
