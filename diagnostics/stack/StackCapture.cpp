/*
 * Captures, renders and frees stack records, and hooks those three steps into the run-time.
 * GetStackInfo stores raw addresses only; module look-ups and formatting wait for
 * GetStackInfoString, so a raise whose stack is not printed costs just the capture.
 */
#include "diagnostics/stack/StackCapture.h"

#include <cstdio>
#include <map>
#include <new>

#include "diagnostics/stack/StackPlatform.h"
#include "foundation/core/RuntimeHooks.h"

namespace Varno::Common::DebugTools {

namespace {

// Sixteen digits and the terminating null fill the 17 bytes: 0x401000 gives 0000000000401000.
std::string HexAddress(uint64_t address) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(address));
    return text;
}

} // namespace

TStackInfo* GetStackInfo(const TExceptionRecord* record) {
    // A throwing new would raise a second exception while the first is still being raised.
    auto* info = new (std::nothrow) TStackInfo;
    if (info == nullptr) return nullptr;
    if (record != nullptr) info->Address = record->Code == cDelphiException ? record->Information[0] : record->Address;
    info->Count = StackPlatform::CaptureFrames(info->Frames, MaxStackFrames);
    return info;
}

std::string GetStackInfoString(const TStackInfo* info) {
    if (info == nullptr || info->Count == 0) return {};
    // Frames of one module cost one name look-up per rendering.
    std::map<uint64_t, std::string> names;
    std::string text;
    // The clamp keeps the loop within MaxStackFrames even if Count holds more.
    const uint32_t count = info->Count < MaxStackFrames ? info->Count : MaxStackFrames;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t address = info->Frames[i];
        const uint64_t module = StackPlatform::FrameModule(address);
        std::string name;
        if (module != 0) {
            auto found = names.find(module);
            // An empty name is cached as well, so a module without a known name is not looked up
            // again.
            if (found == names.end()) found = names.emplace(module, StackPlatform::ModuleFileName(module)).first;
            name = found->second;
        }
        if (i > 0) text += "\r\n";
        text.append(name).append(" [").append(HexAddress(address)).append("]");
    }
    return text;
}

void CleanUpStackInfo(TStackInfo* info) { delete info; }

void InstallStackInfoProcedures() {
    // The first capture loads the unwinder; done here, at load, so that a
    // raise under a tight memory or process limit still gets its record.
    uint64_t frames[MaxStackFrames];
    StackPlatform::CaptureFrames(frames, MaxStackFrames);
    // Stored after the warm-up capture, so no raise reaches GetStackInfo through this hook before
    // that.
    Runtime::GetStackInfoProc.store(&GetStackInfo, std::memory_order_release);
    Runtime::GetStackInfoStringProc.store(&GetStackInfoString, std::memory_order_release);
    Runtime::CleanUpStackInfoProc.store(&CleanUpStackInfo, std::memory_order_release);
}

} // namespace Varno::Common::DebugTools
