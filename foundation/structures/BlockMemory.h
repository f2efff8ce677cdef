#pragma once
// The allocator behind the foundation's growable blocks (TStructure, the
// buffer of TBufferedStream). It is replaceable so that tests can make an
// allocation fail and check that the owner keeps its previous block.

#include <cstddef>

namespace Varno::Common::Structures {

// Resizes block (null: a new block) to size bytes, keeping its contents like
// realloc; returns null on failure, leaving block untouched.
using TReallocateProc = void* (*)(void* block, std::size_t size);

void* ReallocateBlock(void* block, std::size_t size) noexcept;
void FreeBlock(void* block) noexcept;

// Installs proc (null restores realloc) and returns the previous allocator.
// Blocks are always freed with free(), so a replacement must hand out
// blocks that free() accepts (in practice: fail, or call realloc).
TReallocateProc SetBlockReallocator(TReallocateProc proc) noexcept;

} // namespace Varno::Common::Structures
