/*
 * Keeps equal-sized records in one block that grows by doubling. Insert has Add secure the room
 * and raise the length, then shifts the later items and clears the new one. Growth may move the
 * block, so item addresses obtained earlier do not outlast an Insert. The item size can change
 * only while there is no block, that is before the first insertion or after Clear.
 */
#include "foundation/structures/Structure.h"

#include <cassert>
#include <cstring>
#include <limits>
#include <utility>

#include "foundation/core/Exception.h"
#include "foundation/core/Raise.h"
#include "foundation/strings/Utf16.h"
#include "foundation/structures/BlockMemory.h"

namespace Varno::Common::Structures {

TStructure::TStructure(std::u16string name, int32_t itemSize) : FName(std::move(name)) { SetItemSize(itemSize); }

TStructure::~TStructure() { Clear(); }

void TStructure::Clear() noexcept {
    FreeBlock(FData);
    FData = nullptr;
    FLength = 0;
    FCapacity = 0;
}

void TStructure::Add() {
    if (FLength == FCapacity) {
        // Capacities run 1, 2, 4, 8 and so on.
        const int64_t capacity = FCapacity == 0 ? 1 : FCapacity * 2;
        void* block = nullptr;
        // capacity * item size must fit the address space; otherwise it is the same failure.
        if (FItemSize == 0 || capacity <= std::numeric_limits<int64_t>::max() / FItemSize) {
            const uint64_t bytes = static_cast<uint64_t>(capacity) * static_cast<uint64_t>(FItemSize);
            // Matters where size_t is narrower than 64 bits: a larger count would be cut by the
            // cast and yield too small a block.
            if (bytes <= std::numeric_limits<std::size_t>::max())
                block = ReallocateBlock(FData, static_cast<std::size_t>(bytes));
        }
        if (block == nullptr)
            Raise(EOutOfMemory("Out of memory in structure \"" + Strings::Utf16ToUtf8(FName) + "\", Add (Capacity " +
                               std::to_string(capacity) + ", ItemSize " + std::to_string(FItemSize) + ")."));
        // The fields change only after the new block is there, so a failed growth leaves the old
        // block in use.
        FData = static_cast<uint8_t*>(block);
        FCapacity = capacity;
    }
    ++FLength;
}

void* TStructure::Insert(int64_t position) {
    assert(position >= -1 && position <= FLength);
    // Must come before GetItem, as it may move the block. From here on FLength counts the new
    // item.
    Add();
    const int64_t target = position < 0 ? FLength - 1 : position;
    uint8_t* item = static_cast<uint8_t*>(GetItem(target));
    // Inserting at 1 into three items makes FLength 4 and moves 4 - 1 - 1 = 2 items up by one. The
    // ranges overlap, hence memmove. An append moves nothing.
    if (position >= 0 && position < FLength - 1)
        std::memmove(item + FItemSize, item, static_cast<std::size_t>((FLength - 1 - position) * FItemSize));
    std::memset(item, 0, static_cast<std::size_t>(FItemSize));
    return item;
}

// The early return lets a caller set the current size again even while a block exists.
void TStructure::SetItemSize(int32_t value) {
    if (value == FItemSize) return;
    if (FData != nullptr) Raise(Exception("Cannot change item size."));
    if (value < 0) Raise(EArgumentError("Invalid item size " + std::to_string(value) + "."));
    FItemSize = value;
}

} // namespace Varno::Common::Structures
