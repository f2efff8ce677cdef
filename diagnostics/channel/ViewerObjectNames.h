#pragma once
// The names of the objects that a debug viewer and every sending process
// share, and the size of the transfer buffer: the one list both sides use.

#include <cstddef>

namespace Varno::Common::DebugTools {

// Held by a living viewer; a writer that can take it knows the viewer is gone.
inline constexpr const char* ViewerExclusiveMutexName = "Global\\DebugInfoViewerMutex.Exclusive";
// Set by the viewer while it accepts data (manual reset).
inline constexpr const char* ViewerAliveEventName = "Global\\DebugInfoViewerEvent.Alive";
// Set by the viewer when the buffer may be written (auto reset).
inline constexpr const char* ViewerReadEventName = "Global\\DebugInfoViewerEvent.Read";
// Set by the writer after each chunk (auto reset).
inline constexpr const char* ViewerWriteEventName = "Global\\DebugInfoViewerEvent.Write";
// Serialises the writers of all processes.
inline constexpr const char* ViewerWriterMutexName = "Global\\DebugInfoViewerMutex";
// The transfer buffer, made by the viewer.
inline constexpr const char* ViewerBufferName = "Global\\DebugInfoViewerBuffer";
inline constexpr std::size_t ViewerBufferSize = 65536;

} // namespace Varno::Common::DebugTools
