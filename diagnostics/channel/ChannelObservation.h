#pragma once
// Read-only looks at the channel's state, for tests and tools.

#include "diagnostics/channel/DebugMessageStore.h"

#include <functional>

namespace Varno::Common::DebugTools {

// All four host entry points were found at start-up.
bool HostEntryPointsObtained();
// Calls visit under the message lock with the local store, or null when there
// is none (not started, or a host's store is used).
void VisitLocalMessageStore(const std::function<void(const TDebugMessageStore* store)>& visit);

} // namespace Varno::Common::DebugTools
