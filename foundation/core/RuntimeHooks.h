#pragma once
// The run-time's replaceable hook points: the diagnostics write their
// procedures here at start-up and Raise and Exception call whatever each
// variable holds. All are null until installed, so a process without the
// diagnostics pays two atomic loads per raise and nothing else.

#include <atomic>
#include <cstdint>
#include <string>

#include "foundation/core/StackRecord.h"

namespace Varno::Common::Runtime {

// Captures the stack record of a raise; may return null.
using TGetStackInfoProc = TStackInfo* (*)(const TExceptionRecord* record);
// Renders a stack record as UTF-8 text, CRLF between lines.
using TGetStackInfoStringProc = std::string (*)(const TStackInfo* info);
// Releases a record the capture procedure returned.
using TCleanUpStackInfoProc = void (*)(TStackInfo* info);
// Told of every raise, before the exception is thrown.
using TRaiseExceptionProc = void (*)(uint32_t code, uint32_t flags, uint32_t argCount, const uint64_t* args);

extern std::atomic<TGetStackInfoProc> GetStackInfoProc;
extern std::atomic<TGetStackInfoStringProc> GetStackInfoStringProc;
extern std::atomic<TCleanUpStackInfoProc> CleanUpStackInfoProc;
extern std::atomic<TRaiseExceptionProc> RaiseExceptionProc;

} // namespace Varno::Common::Runtime
