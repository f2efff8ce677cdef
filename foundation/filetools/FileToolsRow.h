#pragma once
// The start-up row of Varno.Common.FileTools. The optional system functions
// are looked up where they are first needed; at unload the temporary files
// named during the process's life go.

#include "foundation/core/ModuleSequence.h"

namespace Varno::Common::Startup {

namespace Detail {
void StartFileToolsRow();
void StopFileToolsRow();
} // namespace Detail

constexpr TModuleEntry FileToolsRow{"Varno.Common.FileTools", &Detail::StartFileToolsRow, &Detail::StopFileToolsRow};

} // namespace Varno::Common::Startup
