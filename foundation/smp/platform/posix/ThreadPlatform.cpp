// Linux: the affinity mask through sched_getaffinity; no ideal processor and no COM.

#include "foundation/smp/platform/ThreadPlatform.h"

#include <sched.h>

#include <cerrno>

#include <memory>

namespace Varno::Common::SMP::Platform {

TProcessHandle CurrentProcess() noexcept { return 0; }

uint32_t AffinityProcessorCount(TProcessHandle process) noexcept {
    // Masks may be larger than cpu_set_t on big machines: grow until the call fits.
    for (int processors = CPU_SETSIZE; processors <= (1 << 20); processors *= 2) {
        const size_t size = CPU_ALLOC_SIZE(processors);
        std::unique_ptr<cpu_set_t, void (*)(cpu_set_t*)> mask(CPU_ALLOC(processors), [](cpu_set_t* m) { CPU_FREE(m); });
        if (!mask) return 0;
        CPU_ZERO_S(size, mask.get());
        if (sched_getaffinity(static_cast<pid_t>(process), size, mask.get()) == 0)
            return static_cast<uint32_t>(CPU_COUNT_S(size, mask.get()));
        if (errno != EINVAL) return 0;
    }
    return 0;
}

void ApplyIdealProcessor(int32_t) noexcept {}

TComApartment::TComApartment() noexcept = default;
TComApartment::~TComApartment() = default;

} // namespace Varno::Common::SMP::Platform
