// Stack records on Windows: frames from RtlCaptureStackBackTrace, modules
// from the allocation base of the committed region that holds an address.

#include <windows.h>

#include <cstdint>
#include <string>

#include "diagnostics/stack/StackPlatform.h"
#include "foundation/strings/Utf16.h"

namespace Varno::Common::DebugTools::StackPlatform {

// Writes at most capacity entries, so frames must have room for that many; a larger capacity still
// yields no more than 62.
[[gnu::noinline]] uint32_t CaptureFrames(uint64_t* frames, uint32_t capacity) {
    void* addresses[62]; // the call takes fewer than 63 frames
    const DWORD wanted = capacity < 62 ? capacity : 62;
    const WORD count = RtlCaptureStackBackTrace(0, wanted, addresses, nullptr);
    for (WORD i = 0; i < count; ++i) frames[i] = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(addresses[i]));
    return count;
}

uint64_t FrameModule(uint64_t address) {
    MEMORY_BASIC_INFORMATION region{};
    if (VirtualQuery(reinterpret_cast<const void*>(static_cast<uintptr_t>(address)), &region, sizeof region) == 0)
        return 0;
    // Only committed memory can hold running code, and for a free region the allocation base is
    // undefined.
    if (region.State != MEM_COMMIT) return 0;
    // A loaded image is mapped as one allocation that starts at its module handle, so the base can
    // be passed to ModuleFileName.
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(region.AllocationBase));
}

std::string ModuleFileName(uint64_t module) {
    const auto handle = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(module));
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(handle, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    wchar_t longPath[MAX_PATH] = {};
    const DWORD longLength = GetLongPathNameW(path, longPath, MAX_PATH);
    // The long form is preferred; if it is unavailable or does not fit, the path as first reported
    // serves.
    std::wstring name =
        (longLength > 0 && longLength < MAX_PATH) ? std::wstring(longPath, longLength) : std::wstring(path, length);
    const std::size_t slash = name.find_last_of(L"\\/");
    // C:\Tools\app.dll becomes app.dll; a name without a separator stays whole.
    if (slash != std::wstring::npos) name.erase(0, slash + 1);
    // wchar_t is a 16-bit UTF-16 unit on Windows, so copying unit by unit keeps surrogate pairs
    // intact.
    return Strings::Utf16ToUtf8(std::u16string(name.begin(), name.end()));
}

} // namespace Varno::Common::DebugTools::StackPlatform
