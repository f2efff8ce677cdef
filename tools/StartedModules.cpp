/*
 * Ties a module table's start-up and shutdown to the life of one object.
 */
#include "tools/StartedModules.h"

#include <utility>

#include "foundation/strings/Utf16.h"

namespace Varno::Common::Startup {

std::u16string ProgramPath(int argc, char** argv) {
    if (argc < 1 || argv[0] == nullptr) return std::u16string();
    return Strings::Utf8ToUtf16Lenient(argv[0]);
}

TStartedModules::TStartedModules(std::span<const TModuleEntry> table, TLoadContext context) : FModules(table) {
    // The context is set before Startup runs, so that it is in place for the modules' start-ups.
    SetLoadContext(std::move(context));
    FModules.Startup();
}

TStartedModules::~TStartedModules() {
    // An exception leaving a destructor would end the program through std::terminate.
    try {
        FModules.Shutdown();
    } catch (...) {
        // The program is ending; its own result stands.
    }
}

} // namespace Varno::Common::Startup
