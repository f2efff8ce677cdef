#pragma once
// The start-up table of a program that links the modules statically (the
// command-line tools): started for the life of this object, from main.

#include <span>
#include <string>

#include "diagnostics/startup/DebugToolsRow.h"
#include "foundation/core/ModuleSequence.h"

namespace Varno::Common::Startup {

// The running program as it was called (argv[0]).
std::u16string ProgramPath(int argc, char** argv);

class TStartedModules {
public:
    // Runs the table's start-ups; a failing start-up has shut everything
    // down again and its exception leaves the constructor.
    TStartedModules(std::span<const TModuleEntry> table, TLoadContext context);
    ~TStartedModules();

    TStartedModules(const TStartedModules&) = delete;
    TStartedModules& operator=(const TStartedModules&) = delete;

private:
    TModuleSequence FModules;
};

} // namespace Varno::Common::Startup
