// Windows: the process and system affinity masks, the thread's ideal processor
// and a single-threaded COM apartment per worker.

#include "foundation/smp/platform/ThreadPlatform.h"

#include <windows.h>
#include <objbase.h>

namespace Varno::Common::SMP::Platform {

TProcessHandle CurrentProcess() noexcept { return reinterpret_cast<TProcessHandle>(::GetCurrentProcess()); }

uint32_t AffinityProcessorCount(TProcessHandle process) noexcept {
    DWORD_PTR processMask = 0;
    DWORD_PTR systemMask = 0;
    if (!::GetProcessAffinityMask(reinterpret_cast<HANDLE>(process), &processMask, &systemMask)) return 0;
    // A 64-bit probe bit doubling until it passes the mask or overflows.
    uint32_t count = 0;
    for (uint64_t probe = 1; probe != 0 && probe <= static_cast<uint64_t>(processMask); probe <<= 1)
        if ((static_cast<uint64_t>(processMask) & probe) != 0) ++count;
    return count;
}

void ApplyIdealProcessor(int32_t index) noexcept {
    if (index >= 0) ::SetThreadIdealProcessor(::GetCurrentThread(), static_cast<DWORD>(index));
}

TComApartment::TComApartment() noexcept
    : FInitialized(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}

TComApartment::~TComApartment() {
    if (FInitialized) ::CoUninitialize();
}

} // namespace Varno::Common::SMP::Platform
