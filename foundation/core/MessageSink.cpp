#include "foundation/core/MessageSink.h"

namespace Varno::Common::Runtime {

// Constant-initialised, like the run-time hooks: a message during another
// module's static start-up already sees it empty.
std::atomic<TDebugMessageProc> DebugMessageProc{nullptr};

void SendDebugMessage(int32_t kind, const std::u16string& title, const std::u16string& text) noexcept {
    const TDebugMessageProc send = DebugMessageProc.load(std::memory_order_acquire);
    if (send != nullptr) send(kind, title, text);
}

} // namespace Varno::Common::Runtime
