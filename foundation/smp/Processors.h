#pragma once
// How many processors the process may run on (its affinity mask), which sizes
// the worker count of parallel row operations.

#include <cstdint>

namespace Varno::Common::SMP {

// A process as the platform names it: a process handle on Windows, a process
// id on POSIX. CurrentProcess() names the calling process.
using TProcessHandle = std::intptr_t;
TProcessHandle CurrentProcess() noexcept;

// The number of processors in the process's affinity mask; 0 when the mask
// cannot be read. On Linux the mask is that of the process's calling thread
// (pid 0) or of the given process id's main thread.
uint32_t ProcessorCount(TProcessHandle process) noexcept;

} // namespace Varno::Common::SMP
