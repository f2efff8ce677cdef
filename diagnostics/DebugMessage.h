#pragma once
// The entry point through which every module emits a diagnostic: a kind
// number, a title and a text.
//
// This is a replaceable sink, not the debug message channel itself: until the
// channel (message store, viewer delivery) is built behind the same names,
// messages go to the installed sink, and the default sink drops them. Tests
// install a capturing sink to see what a module reports.

#include <cstdint>
#include <functional>
#include <string>

namespace Varno::Common::DebugTools {

using TDebugMessageSink = std::function<void(int32_t kind, const std::u16string& title, const std::u16string& text)>;

// Hands one message to the installed sink. Never raises: a sink that throws is ignored.
void SendDebugMessage(int32_t kind, const std::u16string& title, const std::u16string& text);
// The same without a title.
void SendDebugMessage(int32_t kind, const std::u16string& text);

// Installs sink (an empty function restores the default, which drops every
// message) and returns the sink it replaces. Safe from any thread; a message
// being sent while the sink changes goes to one of the two.
TDebugMessageSink SetDebugMessageSink(TDebugMessageSink sink);

} // namespace Varno::Common::DebugTools
