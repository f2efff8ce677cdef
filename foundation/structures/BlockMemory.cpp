#include "foundation/structures/BlockMemory.h"

#include <atomic>
#include <cstdlib>

namespace Varno::Common::Structures {

namespace {
void* SystemReallocate(void* block, std::size_t size) { return std::realloc(block, size); }
std::atomic<TReallocateProc> gReallocate{&SystemReallocate};
} // namespace

void* ReallocateBlock(void* block, std::size_t size) noexcept {
    // realloc(p, 0) may free p and return null; a block is never asked to be empty.
    if (size == 0) size = 1;
    return gReallocate.load(std::memory_order_acquire)(block, size);
}

void FreeBlock(void* block) noexcept { std::free(block); }

TReallocateProc SetBlockReallocator(TReallocateProc proc) noexcept {
    return gReallocate.exchange(proc ? proc : &SystemReallocate, std::memory_order_acq_rel);
}

} // namespace Varno::Common::Structures
