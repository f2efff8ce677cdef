#pragma once
// The platform's system colours, by index (COLOR_SCROLLBAR = 0 ... COLOR_MENUBAR = 30).

#include <cstdint>

namespace Varno::Common::Raster::Platform {

// 0x00BBGGRR; 0 for an index the platform does not know.
int32_t SystemColor(uint32_t index) noexcept;

} // namespace Varno::Common::Raster::Platform
