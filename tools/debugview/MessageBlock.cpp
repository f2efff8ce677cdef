/*
 * Turns a decoded debug message and an arrival time into the UTF-8 text that the viewer prints.
 * The time is formatted separately and passed in as text, so the block depends on its arguments
 * alone.
 */
#include "MessageBlock.h"

#include <cstdio>
#include <ctime>

#include "foundation/strings/Utf16.h"

namespace Tessera::Tool::DebugView {

using Varno::Common::Strings::Utf16ToUtf8;

std::string LocalTimeText(std::chrono::system_clock::time_point t) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
    const auto sinceEpoch = t.time_since_epoch();
    // Rounding down keeps the remainder within 0 to 999 even before the epoch: -250 ms gives 750.
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  sinceEpoch - std::chrono::floor<std::chrono::seconds>(sinceEpoch))
                                  .count();
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(milliseconds));
    return text;
}

std::string FormatMessageBlock(const Varno::Common::DebugTools::TDebugMessage& message, const std::string& timeText) {
    std::string title = Utf16ToUtf8(message.Title);
    // A line break here would split the header; a CRLF becomes two spaces.
    for (char& c : title)
        if (c == '\r' || c == '\n') c = ' ';
    std::string block = timeText + "  kind " + std::to_string(message.Kind) + "  process " +
                        std::to_string(message.ProcessId) + "  thread " + std::to_string(message.ThreadId);
    if (!title.empty()) block += "  " + title;
    block += '\n';

    const std::string text = Utf16ToUtf8(message.Text);
    block.reserve(block.size() + text.size() + 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            block += '\n';
            // Skips the LF of a CRLF, so the pair gives one break: "a\r\nb\rc" becomes "a\nb\nc".
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            block += text[i];
        }
    }
    // Ends an unfinished last line. An empty text adds nothing, so its block is the header and the
    // blank line.
    if (!text.empty() && block.back() != '\n') block += '\n';
    block += '\n';
    return block;
}

} // namespace Tessera::Tool::DebugView
