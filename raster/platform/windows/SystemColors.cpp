// The desktop's own system colours.

#include "raster/platform/SystemColors.h"

#include <windows.h>

namespace Varno::Common::Raster::Platform {

int32_t SystemColor(uint32_t index) noexcept { return static_cast<int32_t>(::GetSysColor(static_cast<int>(index))); }

} // namespace Varno::Common::Raster::Platform
