#include "diagnostics/FoundationMessages.h"

#include <cstdint>
#include <string>

#include "diagnostics/DebugMessage.h"
#include "foundation/core/MessageSink.h"

namespace Varno::Common::DebugTools {

void InstallFoundationMessageSink() noexcept {
    // The typed pointer picks the overload with a title.
    constexpr Runtime::TDebugMessageProc send = &SendDebugMessage;
    Runtime::DebugMessageProc.store(send, std::memory_order_release);
}

} // namespace Varno::Common::DebugTools
