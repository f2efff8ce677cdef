/*
 * Ties a module table to an object's lifetime: construction starts the modules, destruction shuts
 * them down. ProgramFileName separately takes the bare program name from argv.
 */
#include "diagnostics/startup/StartedModules.h"

#include <string_view>
#include <utility>

#include "foundation/strings/Utf16.h"

namespace Varno::Common::Startup {

std::u16string ProgramFileName(int argc, char** argv) {
    if (argc < 1 || argv[0] == nullptr) return std::u16string();
    std::string_view path(argv[0]);
    // Either separator counts: bin/tool gives tool, and a trailing slash gives an empty name.
    const size_t slash = path.find_last_of("/\\");
    if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
    return Strings::Utf8ToUtf16Lenient(path);
}

TStartedModules::TStartedModules(std::span<const TModuleEntry> table, TLoadContext context) : FModules(table) {
    // Must precede Startup, since the DebugTools row reads the context.
    SetLoadContext(std::move(context));
    FModules.Startup();
}

TStartedModules::~TStartedModules() {
    // An exception leaving the destructor would end in std::terminate.
    try {
        FModules.Shutdown();
    } catch (...) {
        // The program is ending; its own result stands.
    }
}

} // namespace Varno::Common::Startup
