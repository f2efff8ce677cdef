#pragma once
// Rows 11 and 12, Varno.Common.LibImage and Varno.Common.LibWEBP: the WebP
// binding unloads libwebp at shutdown if it was loaded. A binary without the
// picture input keeps the two places with the empty rows.

#include "foundation/core/ModuleSequence.h"

namespace Varno::Common::Startup {

namespace Detail {
void StartLibWEBPRow();
void StopLibWEBPRow();
} // namespace Detail

constexpr TModuleEntry LibImageRow{"Varno.Common.LibImage", nullptr, nullptr};
inline constexpr TModuleEntry LibWEBPRow{"Varno.Common.LibWEBP", &Detail::StartLibWEBPRow, &Detail::StopLibWEBPRow};

constexpr TModuleEntry EmptyLibImageRow{"Varno.Common.LibImage", nullptr, nullptr};
constexpr TModuleEntry EmptyLibWEBPRow{"Varno.Common.LibWEBP", nullptr, nullptr};

} // namespace Varno::Common::Startup
