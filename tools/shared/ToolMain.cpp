/*
 * Turns exceptions escaping a tool's body into a stderr message and an exit status.
 */
#include "ToolMain.h"

#include <cstdio>
#include <exception>

#include "OptionParser.h"

namespace Tessera::Tool {

int RunTool(const char* program, const std::function<int()>& body) {
    try {
        return body();
    } catch (const TUsageError& error) {
        // Handlers are tried in order, so the more specific one stays first.
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", program, error.what(), program);
        return kExitUsage;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", program, error.what());
        return kExitFailure;
    }
}

} // namespace Tessera::Tool
