#include "diagnostics/DebugMessage.h"

#include <memory>
#include <mutex>
#include <utility>

namespace Varno::Common::DebugTools {

namespace {

// The sink is copied out under the lock and called outside it, so a sink may
// send messages itself or replace the sink without deadlocking.
std::mutex& SinkLock() {
    static std::mutex lock;
    return lock;
}

std::shared_ptr<const TDebugMessageSink>& CurrentSink() {
    static std::shared_ptr<const TDebugMessageSink> sink;
    return sink;
}

} // namespace

void SendDebugMessage(int32_t kind, const std::u16string& title, const std::u16string& text) {
    std::shared_ptr<const TDebugMessageSink> sink;
    {
        std::lock_guard<std::mutex> guard(SinkLock());
        sink = CurrentSink();
    }
    if (!sink) return;
    try {
        (*sink)(kind, title, text);
    } catch (...) {
        // A diagnostic must never become a failure of the module that sent it.
    }
}

void SendDebugMessage(int32_t kind, const std::u16string& text) { SendDebugMessage(kind, std::u16string(), text); }

TDebugMessageSink SetDebugMessageSink(TDebugMessageSink sink) {
    std::shared_ptr<const TDebugMessageSink> replacement;
    if (sink) replacement = std::make_shared<const TDebugMessageSink>(std::move(sink));
    std::lock_guard<std::mutex> guard(SinkLock());
    std::shared_ptr<const TDebugMessageSink> previous = std::exchange(CurrentSink(), std::move(replacement));
    return previous ? *previous : TDebugMessageSink();
}

} // namespace Varno::Common::DebugTools
