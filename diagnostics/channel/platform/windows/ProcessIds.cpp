/*
 * Thin wrappers over Win32 and the C runtime; localtime_s takes the result first, the reverse of
 * localtime_r's argument order.
 */
#include "diagnostics/channel/ChannelPlatform.h"

#include <windows.h>

namespace Varno::Common::DebugTools::Platform {

uint32_t ProcessId() noexcept { return GetCurrentProcessId(); }

uint32_t ThreadId() noexcept { return GetCurrentThreadId(); }

std::tm LocalCalendarTime(std::time_t time) noexcept {
    std::tm local{};
    localtime_s(&local, &time);
    return local;
}

} // namespace Varno::Common::DebugTools::Platform
