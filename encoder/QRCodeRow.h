#pragma once
// The start-up row of Varno.Common.QRCode: its tables are constant data, so
// the row keeps its place with empty slots.

#include "foundation/core/ModuleSequence.h"

namespace Varno::Common::Startup {

constexpr TModuleEntry QRCodeRow{"Varno.Common.QRCode", nullptr, nullptr};

} // namespace Varno::Common::Startup
