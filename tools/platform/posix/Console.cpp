/*
 * Supplies the command-line arguments and terminal test on POSIX, where standard streams need no
 * mode change.
 */
#include "Console.h"

#include <unistd.h>

namespace Tessera::Tool::Console {

std::vector<std::string> Arguments(int argc, char** argv) {
    // With argc 0 there is no program name to skip.
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

bool IsTerminal(int standardStream) { return ::isatty(standardStream) == 1; }

void UseBinaryStandardStreams() {}

} // namespace Tessera::Tool::Console
