#pragma once
// The foundation's way out for debug messages. The modules below the
// diagnostics send through this hook; the diagnostics write their sender into
// it when they start and when a tap is set (diagnostics/FoundationMessages.h),
// so the foundation never includes the diagnostics. Until then a message goes
// nowhere, as it would in the diagnostics' channel before start-up.

#include <atomic>
#include <cstdint>
#include <string>

namespace Varno::Common::Runtime {

// Delivers one message: a kind number, a title and a text (UTF-16). Never raises.
using TDebugMessageProc = void (*)(int32_t kind, const std::u16string& title, const std::u16string& text) noexcept;

extern std::atomic<TDebugMessageProc> DebugMessageProc;

// Hands the message to the installed procedure, or drops it while none is.
void SendDebugMessage(int32_t kind, const std::u16string& title, const std::u16string& text) noexcept;

} // namespace Varno::Common::Runtime
