#pragma once
// Streams over a block of memory: TCustomMemoryStream over a block that the
// caller owns (it never grows and never frees it), TMemoryStream over a block
// of its own that grows as it is written.

#include <cstdint>
#include <filesystem>

#include "foundation/streams/Stream.h"

namespace Varno::Common::Streams {

class TCustomMemoryStream : public TStream {
public:
    TCustomMemoryStream() = default;
    // A stream over memory[0 .. size); the block must outlive the stream.
    TCustomMemoryStream(void* memory, int64_t size) { SetPointer(memory, size); }

    // Reads from the position up to the size; a position outside the block reads nothing.
    int32_t Read(void* buffer, int32_t count) override;
    // Stores what fits between the position and the end of the block; returns
    // the bytes stored (0 when nothing fits). The block never grows.
    int32_t Write(const void* buffer, int32_t count) override;
    // Any 64-bit position may be set, also past the end (reads there give 0 bytes).
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t GetSize() override { return FSize; }

    // Writes the whole block (size bytes) to target, repeating partial writes;
    // a write that accepts nothing raises "Stream write error".
    void SaveToStream(TStream& target);
    void SaveToFile(const std::filesystem::path& fileName);

    void* GetMemory() const noexcept { return FMemory; }

protected:
    void SetPointer(void* memory, int64_t size) noexcept {
        FMemory = static_cast<uint8_t*>(memory);
        FSize = size;
    }

    uint8_t* FMemory = nullptr;
    int64_t FSize = 0;
    int64_t FPosition = 0;
};

// A memory stream that owns its block and grows it on writes and SetSize.
class TMemoryStream : public TCustomMemoryStream {
public:
    TMemoryStream() = default;
    ~TMemoryStream() override;

    // Writes at the position, growing the stream as needed (a position past
    // the end leaves zero bytes in the gap).
    int32_t Write(const void* buffer, int32_t count) override;
    // Growing keeps the contents and zero-fills; the position is lowered to a smaller size.
    void SetSize(int64_t newSize) override;
    // Frees the block: size and position 0.
    void Clear() noexcept;

    // Replaces the contents by the whole of source (from its beginning); position 0.
    void LoadFromStream(TStream& source);
    void LoadFromFile(const std::filesystem::path& fileName);

    int64_t GetCapacity() const noexcept { return FCapacity; }

private:
    void Reserve(int64_t capacity);
    int64_t FCapacity = 0;
};

} // namespace Varno::Common::Streams
