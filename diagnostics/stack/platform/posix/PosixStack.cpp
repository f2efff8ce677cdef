// Stack records on Linux (glibc): frames from backtrace(), modules from dladdr.

#include <dlfcn.h>
#include <execinfo.h>

#include <cstdint>
#include <string>

#include "diagnostics/stack/StackPlatform.h"

namespace Varno::Common::DebugTools::StackPlatform {

namespace {

void* AsPointer(uint64_t address) { return reinterpret_cast<void*>(static_cast<uintptr_t>(address)); }

} // namespace

[[gnu::noinline]] uint32_t CaptureFrames(uint64_t* frames, uint32_t capacity) {
    void* addresses[64];
    const int wanted = static_cast<int>(capacity < 64 ? capacity : 64);
    const int count = ::backtrace(addresses, wanted);
    if (count <= 0) return 0;
    for (int i = 0; i < count; ++i) frames[i] = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(addresses[i]));
    return static_cast<uint32_t>(count);
}

uint64_t FrameModule(uint64_t address) {
    Dl_info info{};
    if (address == 0 || ::dladdr(AsPointer(address), &info) == 0 || info.dli_fbase == nullptr) return 0;
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(info.dli_fbase));
}

std::string ModuleFileName(uint64_t module) {
    // The load address lies inside the module's first mapping, so dladdr names it.
    Dl_info info{};
    if (::dladdr(AsPointer(module), &info) == 0 || info.dli_fname == nullptr) return {};
    const std::string path = info.dli_fname;
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace Varno::Common::DebugTools::StackPlatform
