#pragma once
// The entry point through which every module emits a diagnostic: a kind
// number, a title and a text (UTF-16).
//
// While the debug message channel runs (diagnostics/channel/DebugChannel.h:
// from StartDebugChannel to StopDebugChannel) each message is encoded once as a
// record, kept in the host's or the local message store (kind 10 excepted) and
// delivered to a running debug viewer. Before start-up and after shutdown the
// channel does nothing with it.
//
// Whatever the channel's state, every message is also handed to the sink of
// SetDebugMessageSink, a tap through which tests see what a module reports.

#include <cstdint>
#include <functional>
#include <string>

namespace Varno::Common::DebugTools {

using TDebugMessageSink = std::function<void(int32_t kind, const std::u16string& title, const std::u16string& text)>;

// Encodes and dispatches one message. Never raises: failures of the channel and
// a sink that throws are swallowed; a slow viewer may hold the caller up to
// 1,000 ms per window message or 1,000 ms plus 500 ms per buffer chunk.
void SendDebugMessage(int32_t kind, const std::u16string& title, const std::u16string& text) noexcept;
// The same with an empty title.
void SendDebugMessage(int32_t kind, const std::u16string& text) noexcept;

// Installs sink (an empty function removes it) and returns the sink it
// replaces. Safe from any thread; a message being sent while the sink changes
// goes to one of the two. The sink is called outside the channel's lock, so it
// may send messages itself.
TDebugMessageSink SetDebugMessageSink(TDebugMessageSink sink);

} // namespace Varno::Common::DebugTools
