/*
 * Passes non-negative colours through unchanged; looks negative ones up by their low 24 bits.
 */
#include "raster/Raster.h"
#include "raster/platform/SystemColors.h"

namespace Varno::Common::Raster {

TColor TRaster::ResolveColor(TColor color) noexcept {
    if (color >= 0) return color;
    return Platform::SystemColor(static_cast<uint32_t>(color) & 0x00FFFFFF);
}

} // namespace Varno::Common::Raster
