#pragma once
// IStreamPersist: an object that saves itself to a stream and loads itself
// from one. TRaster exchanges pictures with such objects (Assign, AssignTo).

#include "foundation/streams/Stream.h"

namespace Varno::Common::Raster {

class IStreamPersist {
public:
    virtual ~IStreamPersist() = default;
    // Both work at the stream's current position.
    virtual void LoadFromStream(Streams::TStream& Stream) = 0;
    virtual void SaveToStream(Streams::TStream& Stream) = 0;
};

} // namespace Varno::Common::Raster
