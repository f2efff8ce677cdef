#pragma once
// What the channel needs from the operating system, one file per concern
// under platform/posix and platform/windows. Internal to the channel.

#include "diagnostics/channel/DebugChannel.h"

#include <cstdint>
#include <ctime>
#include <string>

namespace Varno::Common::DebugTools::Platform {

uint32_t ProcessId() noexcept;
uint32_t ThreadId() noexcept;
std::tm LocalCalendarTime(std::time_t time) noexcept;

// Copies the four entry points a host published in "Local\InstanceSharedProcs_<pid>"
// (Linux: the shared memory object "/Local\InstanceSharedProcs_<pid>"); false
// when there is no such mapping or it is shorter than 32 bytes.
bool ReadHostEntryPoints(uint32_t processId, THostEntryPoints& points) noexcept;
// The host's string conventions: OLE strings on Windows; on Linux a
// NUL-terminated UTF-16 line in, a malloc'd one out (freed here).
void CallHostAppendInstanceLog(void* procedure, const std::u16string& line);
std::u16string CallHostReadInstanceLog(void* procedure);

// The viewer window (Linux has none: nothing is ever found).
using TWindowHandle = uintptr_t;
// Still a window whose thread can be read.
bool ViewerWindowAlive(TWindowHandle window) noexcept;
// A top-level window of class "TDebugInfoViewerForm", 0 when none.
TWindowHandle FindViewerWindow() noexcept;
// WM_COPYDATA with the record; false when the window is to be forgotten
// (the call failed with a last error).
bool SendRecordToWindow(TWindowHandle window, const uint8_t* record, uint32_t size) noexcept;

} // namespace Varno::Common::DebugTools::Platform
