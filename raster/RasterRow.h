#pragma once
// The start-up row of Varno.Common.Raster: nothing to do at start-up or
// shutdown, so it keeps its place with empty slots.

#include "foundation/core/ModuleSequence.h"

namespace Varno::Common::Startup {

constexpr TModuleEntry RasterRow{"Varno.Common.Raster", nullptr, nullptr};

} // namespace Varno::Common::Startup
