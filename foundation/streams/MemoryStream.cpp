/*
 * Serves reads, writes and seeks from one contiguous block, with FPosition shared by all transfers
 * and free to lie outside the data. The fixed-block transfers clamp to what lies before FSize,
 * while the growing stream first makes room through Reserve and then moves FSize. There FCapacity
 * counts the allocated bytes and FSize the used ones. The file versions open a local TFileStream
 * and hand it to the stream versions.
 */
#include "foundation/streams/MemoryStream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "foundation/core/Raise.h"
#include "foundation/streams/FileStream.h"

namespace Varno::Common::Streams {

int32_t TCustomMemoryStream::Read(void* buffer, int32_t count) {
    if (count <= 0 || FPosition < 0 || FPosition >= FSize) return 0;
    // With size 10, position 7 and count 5 this gives 3. The result is at most count, so narrowing
    // it back to 32 bits loses nothing.
    const int64_t n = std::min<int64_t>(count, FSize - FPosition);
    std::memcpy(buffer, FMemory + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return static_cast<int32_t>(n);
}

int32_t TCustomMemoryStream::Write(const void* buffer, int32_t count) {
    if (count <= 0 || FPosition < 0 || FPosition >= FSize) return 0;
    const int64_t n = std::min<int64_t>(count, FSize - FPosition);
    std::memcpy(FMemory + FPosition, buffer, static_cast<size_t>(n));
    FPosition += n;
    return static_cast<int32_t>(n);
}

int64_t TCustomMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    switch (origin) {
    case TSeekOrigin::soBeginning: FPosition = offset; break;
    case TSeekOrigin::soCurrent: FPosition += offset; break;
    // Size 10 and offset -3 give position 7. No range is checked here; Read and Write test the
    // position instead.
    case TSeekOrigin::soEnd: FPosition = FSize + offset; break;
    }
    return FPosition;
}

void TCustomMemoryStream::SaveToStream(TStream& target) {
    if (FSize > 0) target.WriteBuffer(FMemory, FSize);
}

void TCustomMemoryStream::SaveToFile(const std::filesystem::path& fileName) {
    TFileStream file(fileName, fmCreate);
    SaveToStream(file);
}

TMemoryStream::~TMemoryStream() { std::free(FMemory); }

void TMemoryStream::Reserve(int64_t capacity) {
    if (capacity <= FCapacity) return;
    // Doubling keeps a long run of small writes linear in time.
    int64_t grown =
        std::max<int64_t>(capacity, std::min<int64_t>(FCapacity * 2, std::numeric_limits<int64_t>::max() / 2));
    // A first write of 10 bytes allocates 256; from capacity 256, a need of 300 gives 512 and a
    // need of 1000 gives 1000.
    grown = std::max<int64_t>(grown, 256);
    if (static_cast<uint64_t>(grown) > std::numeric_limits<size_t>::max())
        Raise(EOutOfMemory("Out of memory while expanding memory stream"));
    void* block = std::realloc(FMemory, static_cast<size_t>(grown));
    if (block == nullptr) {
        // A failed realloc leaves the old block valid, so the exact need can still be tried, and
        // if that fails too the stream is unchanged.
        block = std::realloc(FMemory, static_cast<size_t>(capacity));
        if (block == nullptr) Raise(EOutOfMemory("Out of memory while expanding memory stream"));
        grown = capacity;
    }
    FMemory = static_cast<uint8_t*>(block);
    FCapacity = grown;
}

int32_t TMemoryStream::Write(const void* buffer, int32_t count) {
    if (count <= 0 || FPosition < 0) return 0;
    const int64_t end = FPosition + count;
    if (end > FSize) {
        Reserve(end);
        // With size 4 and position 10, bytes 4 to 9 are cleared before the new data lands; realloc
        // does not clear them.
        if (FPosition > FSize) std::memset(FMemory + FSize, 0, static_cast<size_t>(FPosition - FSize));
        FSize = end;
    }
    std::memcpy(FMemory + FPosition, buffer, static_cast<size_t>(count));
    FPosition = end;
    return count;
}

void TMemoryStream::SetSize(int64_t newSize) {
    if (newSize < 0) Raise(EStreamError("Invalid stream size " + std::to_string(newSize)));
    if (newSize > FSize) {
        Reserve(newSize);
        // Shrinking keeps the block, so old bytes may lie past FSize even when Reserve had nothing
        // to do.
        std::memset(FMemory + FSize, 0, static_cast<size_t>(newSize - FSize));
    }
    FSize = newSize;
    if (FPosition > newSize) FPosition = newSize;
}

void TMemoryStream::Clear() noexcept {
    std::free(FMemory);
    FMemory = nullptr;
    FSize = FPosition = FCapacity = 0;
}

void TMemoryStream::LoadFromStream(TStream& source) {
    source.SetPosition(0);
    const int64_t size = source.GetSize();
    SetSize(size);
    if (size > 0) source.ReadBuffer(FMemory, size);
    FPosition = 0;
}

void TMemoryStream::LoadFromFile(const std::filesystem::path& fileName) {
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(file);
}

} // namespace Varno::Common::Streams
