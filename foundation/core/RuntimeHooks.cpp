#include "foundation/core/RuntimeHooks.h"

namespace Varno::Common::Runtime {

// Constant-initialised: a raise during another module's static start-up
// already sees them empty.
std::atomic<TGetStackInfoProc> GetStackInfoProc{nullptr};
std::atomic<TGetStackInfoStringProc> GetStackInfoStringProc{nullptr};
std::atomic<TCleanUpStackInfoProc> CleanUpStackInfoProc{nullptr};
std::atomic<TRaiseExceptionProc> RaiseExceptionProc{nullptr};

} // namespace Varno::Common::Runtime
