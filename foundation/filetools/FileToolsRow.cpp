#include "foundation/filetools/FileToolsRow.h"

#include "foundation/filetools/TemporaryFiles.h"

namespace Varno::Common::Startup {

namespace {
TModuleGuard FileToolsGuard;
} // namespace

namespace Detail {

void StartFileToolsRow() { FileToolsGuard.EnterStartup(); }
void StopFileToolsRow() {
    if (FileToolsGuard.EnterShutdown()) FileTools::Finalize();
}

} // namespace Detail

} // namespace Varno::Common::Startup
