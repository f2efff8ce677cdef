/*
 * Turns the argument list into a TViewerOptions and holds the help text. ParseOptions walks the
 * arguments against one table and calls back for an option, where a switch on its id fills one
 * field, or for an operand, which is refused. Values are checked as they are met, and a wrong one
 * throws, so the caller never gets half-filled options. Combinations are not judged here: --follow
 * with --count passes, and the run decides what the two mean together.
 */
#include "ViewerOptions.h"

namespace Tessera::Tool::DebugView {

namespace {

enum class TOptionId { Follow, Count, Timeout, ReadyFile, NoWindow, Help };

// Long name, one-letter form (0 for none), whether the option takes a value, and the id the switch
// below works on. A new option needs a row here, a case there and a line in the usage text.
constexpr TOptionSpec<TOptionId> kOptions[] = {
    {"follow", 0, false, TOptionId::Follow},      {"count", 0, true, TOptionId::Count},
    {"timeout", 0, true, TOptionId::Timeout},     {"ready-file", 0, true, TOptionId::ReadyFile},
    {"no-window", 0, false, TOptionId::NoWindow}, {"help", 'h', false, TOptionId::Help},
};

// The range starts at 1, so "--count 0" is refused. Both maxima in use fit an int32_t, and an
// accepted value is positive, so neither cast changes a number.
uint32_t RequireNumber(const std::string& option, const std::string& value, uint32_t maximum) {
    return static_cast<uint32_t>(RequireInRange(option, value, "value", 1, static_cast<int32_t>(maximum), ""));
}

} // namespace

TViewerOptions ParseViewerCommandLine(const std::vector<std::string>& arguments) {
    TViewerOptions options;
    ParseOptions<TOptionId>(
        kOptions, arguments,
        [&](const TOptionSpec<TOptionId>& option, const std::string& name, const std::string& value) {
            switch (option.Id) {
            case TOptionId::Follow: options.Follow = true; break;
            case TOptionId::Count: options.Count = RequireNumber(name, value, kMaxCount); break;
            case TOptionId::Timeout: options.TimeoutSeconds = RequireNumber(name, value, kMaxTimeoutSeconds); break;
            case TOptionId::ReadyFile:
                // "--ready-file=" gives an empty value; refusing it here ends the run before any
                // viewer object is made.
                if (value.empty()) throw TUsageError("option '--ready-file' needs a file name");
                options.ReadyFile = value;
                break;
            case TOptionId::NoWindow: options.Window = false; break;
            case TOptionId::Help: options.Help = true; break;
            }
        },
        [](const std::string& operand) {
            throw TUsageError("unexpected operand '" + operand + "' (the viewer takes options only)");
        });
    return options;
}

const char* ViewerUsageText() {
    return "Usage: tessera-debugview [OPTIONS]\n"
           "Shows the debug messages that Tessera sends to a debug viewer: it serves the\n"
           "shared buffer \"Global\\DebugInfoViewerBuffer\" and, on Windows, also the window\n"
           "of class \"TDebugInfoViewerForm\" (WM_COPYDATA). Only one viewer runs at a time.\n"
           "\n"
           "Each message is printed as a block, blocks separated by a blank line:\n"
           "  TIME  kind KIND  process PID  thread TID  TITLE\n"
           "  TEXT (its lines, CRLF as LF)\n"
           "TIME is the local time of arrival, YYYY-MM-DD HH:MM:SS.mmm.\n"
           "\n"
           "Without --follow or --count the viewer listens for 10 seconds (or for the\n"
           "--timeout given) and exits.\n"
           "\n"
           "Options:\n"
           "  --follow             run until interrupted (Ctrl+C, SIGINT, SIGTERM)\n"
           "  --count N            exit after N messages\n"
           "  --timeout SECONDS    exit with status 1 if SECONDS pass before the first\n"
           "                       message (with --count: before all N)\n"
           "  --ready-file PATH    write PATH (the viewer's process id) once messages are\n"
           "                       accepted\n"
           "  --no-window          Windows: serve the shared buffer only, no window\n"
           "  -h, --help           show this text\n"
           "\n"
           "Exit status: 0 done, 1 failure (the viewer objects cannot be made, another\n"
           "viewer runs, or the timeout passed), 2 wrong command line.\n";
}

} // namespace Tessera::Tool::DebugView
