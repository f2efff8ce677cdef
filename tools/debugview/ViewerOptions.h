#pragma once
// The command line of tessera-debugview: --follow, --count N, --timeout SECONDS,
// --ready-file PATH, --no-window, --help; values attached (--count=3) or separate.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shared/OptionParser.h"

namespace Tessera::Tool::DebugView {

// How long the viewer listens when neither --follow nor --count says when to stop.
constexpr uint32_t kDefaultListenSeconds = 10;
// Bounds of --count and --timeout.
constexpr uint32_t kMaxCount = 1000000;
constexpr uint32_t kMaxTimeoutSeconds = 86400;

struct TViewerOptions {
    bool Follow = false;                    // run until interrupted
    std::optional<uint32_t> Count;          // stop after this many messages, 1 to kMaxCount
    std::optional<uint32_t> TimeoutSeconds; // 1 to kMaxTimeoutSeconds
    std::optional<std::string> ReadyFile;   // written once the viewer accepts messages
    bool Window = true;                     // Windows: also serve the viewer window
    bool Help = false;
};

// arguments: the command line without the program name, in UTF-8. Raises
// TUsageError for a wrong command line.
TViewerOptions ParseViewerCommandLine(const std::vector<std::string>& arguments);

const char* ViewerUsageText();

} // namespace Tessera::Tool::DebugView
