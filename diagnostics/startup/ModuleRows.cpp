#include "diagnostics/startup/ModuleRows.h"

#include <utility>

#include "diagnostics/startup/DebugToolsModule.h"
#include "foundation/filetools/TemporaryFiles.h"

namespace Varno::Common::Startup {

namespace {

TLoadContext& LoadContext() {
    static TLoadContext context;
    return context;
}

TModuleGuard FileToolsGuard;

} // namespace

void SetLoadContext(TLoadContext context) { LoadContext() = std::move(context); }

namespace Detail {

// The diagnostics keep their own guard.
void StartDebugToolsRow() {
    const TLoadContext& context = LoadContext();
    DebugTools::StartDebugTools(context.ModuleIsLibrary, context.ModuleHandle, context.ModulePath);
}
void StopDebugToolsRow() { DebugTools::StopDebugTools(); }

// The optional system functions are looked up where they are first needed;
// at unload the temporary files named during the process's life go.
void StartFileToolsRow() { FileToolsGuard.EnterStartup(); }
void StopFileToolsRow() {
    if (FileToolsGuard.EnterShutdown()) FileTools::Finalize();
}

} // namespace Detail

} // namespace Varno::Common::Startup
