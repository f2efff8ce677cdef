#pragma once
// The local message store: where debug messages are kept when no host
// published its store. One fixed block, never reallocated; entries are packed
// one after the other and found through a list of their offsets:
//
//   entry = record (S bytes) | time stamp (8, double, little-endian) | repeat count (4)
//
// The time stamp is the local time as a day count: whole days since
// 30 December 1899 plus the fraction of the day. Not thread-safe: the channel
// calls it under its message lock.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <span>
#include <vector>

namespace Varno::Common::DebugTools {

class TDebugMessageStore {
public:
    static constexpr size_t DefaultCapacity = 1048576;
    static constexpr size_t EntryTrailerSize = 12; // time stamp + repeat count

    explicit TDebugMessageStore(size_t capacity = DefaultCapacity);

    // Keeps one record: a repeat of the last entry only counts it; a record
    // whose entry exceeds the capacity is dropped; when the free space is too
    // small, the oldest entries go up to the first one that starts at or
    // beyond a quarter of the capacity and at or beyond the new entry's size
    // (all of them when there is none).
    void Store(const uint8_t* record, uint32_t size);

    size_t Capacity() const noexcept { return FCapacity; }
    size_t Used() const noexcept { return FUsed; }
    size_t Count() const noexcept { return FOffsets.size(); }
    const std::vector<uint64_t>& Offsets() const noexcept { return FOffsets; }

    // Entry index, 0 = oldest kept.
    std::span<const uint8_t> Record(size_t index) const noexcept;
    double TimeStamp(size_t index) const noexcept;
    uint32_t RepeatCount(size_t index) const noexcept;

private:
    size_t EntryEnd(size_t index) const noexcept;
    void MakeRoom(size_t entrySize);

    size_t FCapacity;
    std::unique_ptr<uint8_t[]> FData;
    std::vector<uint64_t> FOffsets;
    size_t FUsed = 0;
};

// The current local time as a day count since 30 December 1899.
double LocalTimeDayCount();
// The day count of a local calendar time (tm_year, tm_mon, tm_mday, hours,
// minutes, seconds) plus milliseconds.
double DayCountOf(const std::tm& local, uint32_t milliseconds) noexcept;

} // namespace Varno::Common::DebugTools
