#pragma once
// How the viewer prints one debug message: a header line
//   "YYYY-MM-DD HH:MM:SS.mmm  kind K  process P  thread T  TITLE"
// then the text's lines (CRLF and lone CR as LF), then a blank line. Titles
// and texts are UTF-16 from other processes: lone surrogates print as U+FFFD,
// line breaks inside a title as spaces.

#include <chrono>
#include <string>

#include "diagnostics/channel/DebugMessageRecord.h"

namespace Tessera::Tool::DebugView {

// The local time of t, "YYYY-MM-DD HH:MM:SS.mmm".
std::string LocalTimeText(std::chrono::system_clock::time_point t);

// The block of message in UTF-8, ending in "\n\n".
std::string FormatMessageBlock(const Varno::Common::DebugTools::TDebugMessage& message, const std::string& timeText);

} // namespace Tessera::Tool::DebugView
