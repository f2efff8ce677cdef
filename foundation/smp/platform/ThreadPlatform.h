#pragma once
// What threads need from the operating system beyond std::thread, one
// implementation per target (platform/posix, platform/windows).

#include <cstdint>

#include "foundation/smp/Processors.h"

namespace Varno::Common::SMP::Platform {

// Number of set bits in the affinity mask of process; 0 when it cannot be read.
uint32_t AffinityProcessorCount(TProcessHandle process) noexcept;
TProcessHandle CurrentProcess() noexcept;

// Called on a new worker thread before it runs its work. Windows sets the
// thread's ideal processor; Linux has no such hint, so nothing happens there.
void ApplyIdealProcessor(int32_t index) noexcept;

// COM for a worker: a single-threaded apartment on Windows, nothing elsewhere.
class TComApartment {
public:
    TComApartment() noexcept;
    ~TComApartment();
    TComApartment(const TComApartment&) = delete;
    TComApartment& operator=(const TComApartment&) = delete;

private:
    bool FInitialized = false;
};

} // namespace Varno::Common::SMP::Platform
