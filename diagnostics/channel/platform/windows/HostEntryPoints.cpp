/*
 * Copies the entry points a host process published in a named mapping and calls two of them,
 * exchanging text as length-prefixed BSTRs that are freed here in both directions.
 */
#include "diagnostics/channel/ChannelPlatform.h"

#include <cstring>
#include <windows.h>
// after windows.h
#include <oleauto.h>

namespace Varno::Common::DebugTools::Platform {

namespace {

using TAppendInstanceLog = void (*)(BSTR line);
using TReadInstanceLog = BSTR (*)();

} // namespace

bool ReadHostEntryPoints(uint32_t processId, THostEntryPoints& points) noexcept {
    const std::wstring name = L"Local\\InstanceSharedProcs_" + std::to_wstring(processId);
    HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str());
    if (mapping == nullptr) return false;
    bool read = false;
    // points is written only once the view is mapped; on false the caller's value is unchanged.
    if (const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, sizeof(points))) {
        std::memcpy(&points, view, sizeof(points));
        UnmapViewOfFile(view);
        read = true;
    }
    CloseHandle(mapping);
    return read;
}

void CallHostAppendInstanceLog(void* procedure, const std::u16string& line) {
    // The explicit length keeps embedded nulls, which a terminator search would cut off.
    BSTR text = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(line.data()), static_cast<UINT>(line.size()));
    if (text == nullptr) return;
    reinterpret_cast<TAppendInstanceLog>(procedure)(text);
    SysFreeString(text);
}

std::u16string CallHostReadInstanceLog(void* procedure) {
    BSTR log = reinterpret_cast<TReadInstanceLog>(procedure)();
    if (log == nullptr) return {};
    // The text must be copied out before the BSTR is freed.
    std::u16string text(reinterpret_cast<const char16_t*>(log), SysStringLen(log));
    SysFreeString(log);
    return text;
}

} // namespace Varno::Common::DebugTools::Platform
