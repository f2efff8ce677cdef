#pragma once
// The bytes of the named objects in their files (SharedFile.h): 32-bit
// little-endian words at fixed offsets, read and written by pread/pwrite.
// A block is valid when its magic and kind are right and its flags are 0 or
// 1; anything else (a file cut short, foreign bytes, a creator that never
// finished) is a damaged block, which Create makes anew in place.

#include <cstdint>

namespace Varno::Common::DebugTools::Shared::Posix {

inline constexpr uint32_t BlockMagic = 0x4F565354;     // "TSVO"
inline constexpr uint32_t MutexBlockKind = 0x5853544D; // "MTSX"
inline constexpr uint32_t EventBlockKind = 0x544E5645; // "EVNT"

// Every block.
inline constexpr uint64_t MagicOffset = 0;
inline constexpr uint64_t KindOffset = 4;

// A mutex: who owns it (0, 0 when free), so that the next owner learns when
// the last one ended without releasing it; and a futex word advanced by every
// release, on which waiters sleep. Exclusion itself is the Hold lock range.
inline constexpr uint64_t OwnerProcessOffset = 8;
inline constexpr uint64_t OwnerThreadOffset = 12;
inline constexpr uint64_t ReleasesOffset = 16;
inline constexpr uint64_t MutexBlockSize = 20;

// An event: its kind of reset, its state (1 while set) and a futex word
// advanced by every Set, on which waiters sleep.
inline constexpr uint64_t ManualResetOffset = 8;
inline constexpr uint64_t SignalledOffset = 12;
inline constexpr uint64_t WakeupsOffset = 16;
inline constexpr uint64_t EventBlockSize = 20;

} // namespace Varno::Common::DebugTools::Shared::Posix
