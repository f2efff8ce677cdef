#pragma once
// The start-up row of Varno.Common.DebugTools (row 2 of every binary's table)
// and what the entry point tells it about the binary before the table runs.

#include <cstdint>
#include <string>

#include "foundation/core/ModuleSequence.h"

namespace Varno::Common::Startup {

// A main executable has no module handle (0) in its messages.
struct TLoadContext {
    bool ModuleIsLibrary = false;
    uint64_t ModuleHandle = 0;
    std::u16string ModulePath; // the binary's path (the diagnostics keep its file name)
};
void SetLoadContext(TLoadContext context);

namespace Detail {
void StartDebugToolsRow();
void StopDebugToolsRow();
} // namespace Detail

constexpr TModuleEntry DebugToolsRow{"Varno.Common.DebugTools", &Detail::StartDebugToolsRow,
                                     &Detail::StopDebugToolsRow};

} // namespace Varno::Common::Startup
