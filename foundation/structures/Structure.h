#pragma once
// Varno.Common.Structures: TStructure, a named, growable array of
// fixed-size records kept in one memory block.
//
// Guarantees: items lie back to back in index order; Length <= Capacity; the
// capacity is 0 (no block) or a power of two and doubles when full, so
// appends cost amortised constant time; an inserted item starts zero-filled.
// A failed growth raises EOutOfMemory and leaves block, capacity and length
// as they were. No locking: an instance belongs to one thread at a time.

#include <cstdint>
#include <string>

namespace Varno::Common::Structures {

class TStructure {
public:
    // name is used only in error messages; itemSize >= 0 (EArgumentError otherwise).
    TStructure(std::u16string name, int32_t itemSize);
    ~TStructure();
    TStructure(const TStructure&) = delete;
    TStructure& operator=(const TStructure&) = delete;

    // Frees the block; length and capacity become 0.
    void Clear() noexcept;

    // The address of item index; no range check: 0 <= index < GetLength().
    void* GetItem(int64_t index) const noexcept { return FData + index * static_cast<int64_t>(FItemSize); }

    // Inserts one zero-filled item and returns its address. position -1
    // appends; 0 <= position <= GetLength() inserts before the item at position.
    // Raises "Out of memory in structure \"%s\", Add (Capacity %d, ItemSize %d)."
    void* Insert(int64_t position);

    // Nothing if value is the current size; raises "Cannot change item size."
    // while a block exists.
    void SetItemSize(int32_t value);

    int64_t GetLength() const noexcept { return FLength; }
    int64_t GetCapacity() const noexcept { return FCapacity; }
    int32_t GetItemSize() const noexcept { return FItemSize; }
    void* GetMemory() const noexcept { return FData; }
    const std::u16string& GetName() const noexcept { return FName; }

private:
    // Makes room for one more item and adds 1 to the length.
    void Add();

    int64_t FLength = 0;
    int64_t FCapacity = 0;
    int32_t FItemSize = 0;
    uint8_t* FData = nullptr;
    std::u16string FName;
};

} // namespace Varno::Common::Structures
