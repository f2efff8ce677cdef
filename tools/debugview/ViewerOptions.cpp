/*
 * Turns the argument list into a TViewerOptions in one pass from left to right. Each argument is
 * split into a name and an optional attached value, then checked for whether that name takes a
 * value, and only then matched and stored. The first mistake ends the parse with a
 * TViewerUsageError, so a caller never gets half-filled options.
 */
#include "ViewerOptions.h"

#include <charconv>

namespace Tessera::Tool::DebugView {

namespace {

// Accepts plain decimal digits that make up the whole value, from 1 to maximum. option is used for
// the error text only.
uint32_t RequireNumber(const std::string& option, const std::string& value, uint32_t maximum) {
    uint32_t number = 0;
    const char* first = value.data();
    const char* last = first + value.size();
    const auto [end, error] = std::from_chars(first, last, number);
    // Catches an empty value, a sign or a space in front, and anything left over: "12x" stops at
    // the x, so end is not last.
    if (first == last || end != last || error == std::errc::invalid_argument)
        throw TViewerUsageError("invalid number '" + value + "' for " + option);
    // 4294967296 does not fit in 32 bits; from_chars still moves past its digits, so it gets the
    // range message here and not the one above.
    if (error == std::errc::result_out_of_range || number < 1 || number > maximum)
        throw TViewerUsageError("invalid value '" + value + "' for " + option + " (1 to " + std::to_string(maximum) +
                                ")");
    return number;
}

} // namespace

TViewerOptions ParseViewerCommandLine(const std::vector<std::string>& arguments) {
    TViewerOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string name = arguments[i];
        std::optional<std::string> value;
        // Splits at the first '=' only: "--ready-file=a=b" gives the value "a=b". Arguments
        // without the leading "--" stay whole.
        if (const std::size_t equals = name.find('='); name.starts_with("--") && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
        }
        const bool takesValue = name == "--count" || name == "--timeout" || name == "--ready-file";
        if (takesValue && !value) {
            if (i + 1 == arguments.size()) throw TViewerUsageError("option '" + name + "' needs a value");
            // The next argument is taken as the value whatever it looks like, even with a leading
            // dash, and the loop does not see it again.
            value = arguments[++i];
        } else if (!takesValue && value) {
            // An attached empty value counts too: "--follow=" is refused.
            throw TViewerUsageError("option '" + name + "' takes no value");
        }
        if (name == "--follow") {
            options.Follow = true;
        } else if (name == "--count") {
            // The checks above guarantee a value here. A repeated option replaces the earlier one.
            options.Count = RequireNumber(name, *value, kMaxCount);
        } else if (name == "--timeout") {
            options.TimeoutSeconds = RequireNumber(name, *value, kMaxTimeoutSeconds);
        } else if (name == "--ready-file") {
            if (value->empty()) throw TViewerUsageError("option '--ready-file' needs a file name");
            options.ReadyFile = *value;
        } else if (name == "--no-window") {
            options.Window = false;
        } else if (name == "-h" || name == "--help") {
            // Parsing goes on after this, so a wrong argument behind --help still raises an error.
            options.Help = true;
        } else if (name.starts_with("-")) {
            throw TViewerUsageError("unknown option '" + name + "'");
        } else {
            throw TViewerUsageError("unexpected operand '" + name + "' (the viewer takes options only)");
        }
    }
    return options;
}

// The 10 seconds are written out in the text, so a change of kDefaultListenSeconds has to be made
// here as well.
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
