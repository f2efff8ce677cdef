#pragma once
// The stack record an exception carries from its raise, and the operating
// system's description of a raise that the run-time hooks are handed.

#include <cstdint>

namespace Varno::Common {

inline constexpr uint32_t MaxStackFrames = 20;

struct TStackInfo {
    uint64_t Address = 0; // where the exception was raised (see GetStackInfo)
    uint32_t Count = 0;   // captured frames, 0..20
    uint64_t Frames[MaxStackFrames] = {};
};

// The operating system's description of a raise, as the hooks receive it.
struct TExceptionRecord {
    uint32_t Code = 0;
    uint32_t Flags = 0;
    uint64_t Address = 0;        // the exception address
    uint32_t ParameterCount = 0; // 0..15
    uint64_t Information[15] = {};
};

// A raise of an exception object: Information[0] = the address at which it
// was raised, Information[1] = the object (const Exception*).
inline constexpr uint32_t cDelphiException = 0x0EEDFADE;

} // namespace Varno::Common
