#include "diagnostics/startup/DebugToolsModule.h"

#include <utility>

#include "diagnostics/FoundationMessages.h"
#include "foundation/core/ModuleSequence.h"
#include "diagnostics/channel/DebugChannel.h"
#include "diagnostics/hooks/ExceptionHooks.h"
#include "diagnostics/report/ProcessReport.h"

namespace Varno::Common::DebugTools {

namespace {

Startup::TModuleGuard DebugToolsGuard;

} // namespace

void StartDebugTools(bool moduleIsLibrary, uint64_t moduleHandle, std::u16string modulePath) {
    if (!DebugToolsGuard.EnterStartup()) return;
    InstallFoundationMessageSink();
    StartProcessReport();
    InstallExceptionHooks(moduleIsLibrary);
    InstallProcessExceptionHandlers(moduleHandle);
    // Raises from here on are reported once the channel runs, the first
    // message included.
    EnableExceptionReports(true);
    StartDebugChannel(moduleIsLibrary, moduleHandle);
    SetViewerFoundHandler(&ReinstallExceptionHooks);
    SetDebugModuleFileName(std::move(modulePath));
}

void StopDebugTools() {
    if (!DebugToolsGuard.EnterShutdown()) return;
    // First silence the hooks, so that nothing reaches the state released below.
    EnableExceptionReports(false);
    SetViewerFoundHandler(nullptr);
    RemoveProcessExceptionHandlers();
    StopDebugChannel();
    StopProcessReport();
}

} // namespace Varno::Common::DebugTools
