#pragma once
// What the hook tests share: a tap on the exception messages (in UTF-8)
// and a raise procedure that stands for the one the hooks replace.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "DebugMessageCapture.h"
#include "diagnostics/DebugMessage.h"
#include "diagnostics/channel/DebugChannel.h"
#include "foundation/strings/Utf16.h"

namespace HookTests {

using TMessage = TesseraTest::TDebugMessageText;

// The debug-message capture, with the exception messages (kind 2) picked out.
class TMessageTap : public TesseraTest::TDebugMessageCapture {
public:
    std::vector<TMessage> Exceptions() const { return TextsOfKind(2); }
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
