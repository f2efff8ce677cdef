/*
 * Stands for a platform without reading back: CanReadBack is false and CheckReadBack always raises
 * kNoReadBack.
 */
#include "ReadBack.h"

#include <stdexcept>

namespace Tessera::Tool {

bool CanReadBack() noexcept { return false; }

void CheckReadBack(std::span<const uint8_t>, const std::string&) { throw std::runtime_error(kNoReadBack); }

} // namespace Tessera::Tool
