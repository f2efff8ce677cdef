#pragma once
// What the hook tests share: a tap on the debug messages (converted to UTF-8)
// and a raise procedure that stands for the one the hooks replace.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "diagnostics/DebugMessage.h"
#include "diagnostics/channel/DebugChannel.h"
#include "foundation/strings/Utf16.h"

namespace HookTests {

struct TMessage {
    int32_t Kind;
    std::string Title;
    std::string Text;
};

// Collects every message while it lives.
class TMessageTap {
public:
    TMessageTap() {
        FPrevious = Varno::Common::DebugTools::SetDebugMessageSink(
            [this](int32_t kind, const std::u16string& title, const std::u16string& text) {
                const std::lock_guard<std::mutex> guard(FLock);
                FMessages.push_back(
                    {kind, Varno::Common::Strings::Utf16ToUtf8(title), Varno::Common::Strings::Utf16ToUtf8(text)});
            });
    }
    ~TMessageTap() { Varno::Common::DebugTools::SetDebugMessageSink(FPrevious); }
    TMessageTap(const TMessageTap&) = delete;
    TMessageTap& operator=(const TMessageTap&) = delete;

    // The exception messages (kind 2) so far.
    std::vector<TMessage> Exceptions() const {
        const std::lock_guard<std::mutex> guard(FLock);
        std::vector<TMessage> result;
        for (const TMessage& message : FMessages)
            if (message.Kind == 2) result.push_back(message);
        return result;
    }
    void Clear() {
        const std::lock_guard<std::mutex> guard(FLock);
        FMessages.clear();
    }

private:
    mutable std::mutex FLock;
    std::vector<TMessage> FMessages;
    Varno::Common::DebugTools::TDebugMessageSink FPrevious;
};

// One call of the replaced raise procedure.
struct TRaiseCall {
    uint32_t Code;
    uint32_t Flags;
    uint32_t ArgCount;
    const uint64_t* Args;
};

inline std::vector<TRaiseCall>& RaiseCalls() {
    static std::vector<TRaiseCall> calls;
    return calls;
}

inline void RecordingRaiseProc(uint32_t code, uint32_t flags, uint32_t argCount, const uint64_t* args) {
    RaiseCalls().push_back({code, flags, argCount, args});
}

inline std::string ThreadText() { return std::to_string(Varno::Common::DebugTools::CurrentThreadIdentifier()); }

inline bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace HookTests
