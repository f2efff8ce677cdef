#pragma once
// What the stack records take from the operating system; one implementation
// per target under platform/.

#include <cstdint>
#include <string>

namespace Varno::Common::DebugTools::StackPlatform {

// Fills up to capacity return addresses of the calling thread, skipping none,
// and returns how many. Not inlined, so the first frame is inside its caller.
uint32_t CaptureFrames(uint64_t* frames, uint32_t capacity);

// The module that holds address, as its handle; 0 when none does.
uint64_t FrameModule(uint64_t address);

// The file name (no folders) of the module of handle, UTF-8; empty when unknown.
std::string ModuleFileName(uint64_t module);

} // namespace Varno::Common::DebugTools::StackPlatform
