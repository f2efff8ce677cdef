/*
 * Thin wrappers over Linux calls; gettid gives the kernel's thread number, not a pthread_t, and
 * localtime_r avoids localtime's shared static buffer.
 */
#include "diagnostics/channel/ChannelPlatform.h"

#include <unistd.h>

namespace Varno::Common::DebugTools::Platform {

uint32_t ProcessId() noexcept { return static_cast<uint32_t>(getpid()); }

uint32_t ThreadId() noexcept { return static_cast<uint32_t>(gettid()); }

std::tm LocalCalendarTime(std::time_t time) noexcept {
    std::tm local{};
    localtime_r(&time, &local);
    return local;
}

} // namespace Varno::Common::DebugTools::Platform
