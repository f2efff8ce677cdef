/*
 * Keeps the load context until the start-up row passes it to the diagnostics. Without an earlier
 * SetLoadContext the row passes the defaults: no library, handle 0, empty path.
 */
#include "diagnostics/startup/DebugToolsRow.h"

#include <utility>

#include "diagnostics/startup/DebugToolsModule.h"

namespace Varno::Common::Startup {

namespace {

// Built on first call, so it is ready even during static initialization.
TLoadContext& LoadContext() {
    static TLoadContext context;
    return context;
}

} // namespace

void SetLoadContext(TLoadContext context) { LoadContext() = std::move(context); }

namespace Detail {

// The diagnostics keep their own guard.
void StartDebugToolsRow() {
    const TLoadContext& context = LoadContext();
    DebugTools::StartDebugTools(context.ModuleIsLibrary, context.ModuleHandle, context.ModulePath);
}
void StopDebugToolsRow() { DebugTools::StopDebugTools(); }

} // namespace Detail

} // namespace Varno::Common::Startup
