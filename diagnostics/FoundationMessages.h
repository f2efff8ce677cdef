#pragma once
// Connects the foundation's message sink (foundation/core/MessageSink.h) to
// SendDebugMessage, so that messages of the modules below the diagnostics
// reach the channel and the tap exactly as the diagnostics' own do. Installed
// by the module's start-up and by SetDebugMessageSink, the two moments from
// which a message has somewhere to go; it stays installed after shutdown,
// where SendDebugMessage itself decides what a message still reaches.

namespace Varno::Common::DebugTools {

// Safe from any thread and any number of times.
void InstallFoundationMessageSink() noexcept;

} // namespace Varno::Common::DebugTools
