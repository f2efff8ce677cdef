/*
 * Walks a table of module entries forwards to start them and backwards to shut them down.
 * FStartedCount links the two passes: Startup sets it, Shutdown counts it down to 0, so a repeated
 * Shutdown finds nothing to do.
 */
#include "foundation/core/ModuleSequence.h"

#include <exception>

namespace Varno::Common::Startup {

void TModuleSequence::Startup() {
    for (size_t i = 0; i < FEntries.size(); ++i) {
        // Entries without a start-up procedure count too, so their shutdown still runs.
        FStartedCount = static_cast<int32_t>(i + 1);
        if (FEntries[i].Startup == nullptr) continue;
        try {
            FEntries[i].Startup();
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            try {
                Shutdown();
            } catch (...) {
                // The start-up failure is the one the loader hears about.
            }
            std::rethrow_exception(failure);
        }
    }
}

void TModuleSequence::Shutdown() {
    std::exception_ptr firstFailure;
    while (FStartedCount > 0) {
        // Lowered before the call, so a shutdown that raises is not run again.
        --FStartedCount;
        if (auto shutdown = FEntries[static_cast<size_t>(FStartedCount)].Shutdown) {
            try {
                shutdown();
            } catch (...) {
                if (!firstFailure) firstFailure = std::current_exception();
            }
        }
    }
    if (firstFailure) std::rethrow_exception(firstFailure);
}

} // namespace Varno::Common::Startup
