#pragma once
// The debug message channel's module state and its start-up and shutdown
// steps. SendDebugMessage (diagnostics/DebugMessage.h) uses it while it runs.
//
// Everything here that touches the state runs under one re-entrant message
// lock, which exists from StartDebugChannel to StopDebugChannel; outside that
// span the calls below do nothing (and the getters return empty results).
// A host executable may publish four entry points in the mapping
// "Local\InstanceSharedProcs_<pid>" (Linux: the shared memory object
// "/Local\InstanceSharedProcs_<pid>"), 32 bytes, in this order:
//   void Store(const void* record, uint32_t size);
//   void AppendInstanceLog(const char16_t* line);   // Windows: a BSTR
//   char16_t* ReadInstanceLog();                     // Windows: a BSTR the caller frees;
//                                                    // Linux: malloc'd, NUL-terminated
//   char16_t* ReadMessageLog();                      // not called
// Without all four, messages go to a 1 MiB local store.

#include <cstdint>
#include <string>

namespace Varno::Common::DebugTools {

struct THostEntryPoints {
    void* StoreMessage = nullptr;
    void* AppendInstanceLog = nullptr;
    void* ReadInstanceLog = nullptr;
    void* ReadMessageLog = nullptr;
};

// Creates the message lock and looks for the host's entry points (only when
// the module is a library); without them allocates the local store. Then
// writes the instance log line "Instance shared procs are obtained" / "... are
// not obtained", the first message. moduleHandle goes into every record of a
// library (0 for a main executable). A second start before a stop does nothing.
void StartDebugChannel(bool moduleIsLibrary, uint64_t moduleHandle);
// This library's file name (folders are dropped), used in instance log lines.
void SetDebugModuleFileName(std::u16string fileName);
// Closes the viewer objects and frees the state; later messages do nothing.
void StopDebugChannel();
bool DebugChannelStarted() noexcept;
// True while this thread holds the message lock: a fault there must not be
// reported through the channel it interrupted. Safe in a signal handler.
bool InsideDebugChannel() noexcept;

// Sends text as a kind 7 message titled "Instance info log" and appends the
// line "<module file name>: <text>" (the text alone while no name is set) to
// the host's instance log or the local one (CRLF after each line).
void WriteInstanceLog(const std::u16string& text);
// The host's instance log, or a copy of the local one.
std::u16string GetInstanceLog();

// True when a viewer can be reached: a window of class
// "TDebugInfoViewerForm" (Windows), or a viewer that set the Alive event and
// whose 64 KiB buffer is mapped. Creates the viewer objects on its first call.
// Calls the viewer-found handler whenever a viewer is present.
bool FindDebugViewer();
// handler may be null; it is called under the message lock.
void SetViewerFoundHandler(void (*handler)());

uint32_t CurrentProcessIdentifier() noexcept;
uint32_t CurrentThreadIdentifier() noexcept;

} // namespace Varno::Common::DebugTools
