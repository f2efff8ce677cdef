#pragma once
// The start-up rows of the foundation's modules that have nothing to do at
// start-up or shutdown: they keep their place in a binary's table with empty
// slots. The CRC-32 table is constant data, complete before any code runs.
// The file tools' row is foundation/filetools/FileToolsRow.h.

#include "foundation/core/ModuleSequence.h"

namespace Varno::Common::Startup {

constexpr TModuleEntry DeclarationsRow{"Varno.Common.Declarations", nullptr, nullptr};
constexpr TModuleEntry SMPRow{"Varno.Common.SMP", nullptr, nullptr};
constexpr TModuleEntry StructuresRow{"Varno.Common.Structures", nullptr, nullptr};
constexpr TModuleEntry CRC32Row{"Varno.Common.CRC32", nullptr, nullptr};

} // namespace Varno::Common::Startup
