#pragma once
// Row 2 of the start-up table: Varno.Common.DebugTools. Start-up creates the
// locks and caches of the process report, installs the exception hooks and the
// stack-record procedures, starts the debug message channel (its first
// message is the instance log line) and records the module's file name.
// Shutdown stops the channel and the report; the raise hooks stay installed
// and, from then on, only chain to what they replaced. Both are guarded to
// run once per load.

#include <cstdint>
#include <string>

namespace Varno::Common::DebugTools {

// moduleHandle: the library's handle (Windows) or base address (POSIX), 0 for
// a main executable; modulePath: its path (only the file name is kept).
void StartDebugTools(bool moduleIsLibrary, uint64_t moduleHandle, std::u16string modulePath);
void StopDebugTools();

} // namespace Varno::Common::DebugTools
