/*
 * Forwards both processor queries to the platform layer, so callers need no system headers.
 */
#include "foundation/smp/Processors.h"

#include "foundation/smp/platform/ThreadPlatform.h"

namespace Varno::Common::SMP {

TProcessHandle CurrentProcess() noexcept { return Platform::CurrentProcess(); }

uint32_t ProcessorCount(TProcessHandle process) noexcept { return Platform::AffinityProcessorCount(process); }

} // namespace Varno::Common::SMP
