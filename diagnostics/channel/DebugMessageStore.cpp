#include "diagnostics/channel/DebugMessageStore.h"

#include "diagnostics/channel/ChannelPlatform.h"
#include "foundation/bytes/ByteOrder.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>

namespace Varno::Common::DebugTools {

namespace {

// Days from 1 January 1970 to a proleptic Gregorian date (month 1..12).
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) noexcept {
    // Years are counted from March, which puts the leap day last. 1 January 1970 becomes day 306
    // of year 1969, and the result is 0.
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

constexpr int64_t DaysFrom1899To1970 = 25569;

} // namespace

TDebugMessageStore::TDebugMessageStore(size_t capacity)
    : FCapacity(capacity), FData(std::make_unique_for_overwrite<uint8_t[]>(capacity)) {}

void TDebugMessageStore::Store(const uint8_t* record, uint32_t size) {
    const size_t entrySize = size_t{size} + EntryTrailerSize;
    if (entrySize > FCapacity) return;
    if (!FOffsets.empty()) {
        const size_t last = FOffsets.size() - 1;
        const size_t lastOffset = static_cast<size_t>(FOffsets[last]);
        if (FUsed - lastOffset == entrySize && std::memcmp(FData.get() + lastOffset, record, size) == 0) {
            uint8_t* count = FData.get() + FUsed - 4;
            Bytes::StoreLittle<uint32_t>(count, Bytes::LoadLittle<uint32_t>(count) + 1);
            return;
        }
    }
    if (FCapacity - FUsed < entrySize) MakeRoom(entrySize);
    FOffsets.push_back(FUsed);
    uint8_t* entry = FData.get() + FUsed;
    std::memcpy(entry, record, size);
    const uint64_t stamp = std::bit_cast<uint64_t>(LocalTimeDayCount());
    Bytes::StoreLittle<uint64_t>(entry + size, stamp);
    Bytes::StoreLittle<uint32_t>(entry + size + 8, 1);
    FUsed += entrySize;
}

void TDebugMessageStore::MakeRoom(size_t entrySize) {
    // Dropping at least a quarter at once keeps a full block from being shifted on every call.
    // With capacity 1000 and starts 0, 200 and 400, a 300-byte entry cuts at 400; if no start is
    // far enough along, everything goes.
    const size_t quarter = FCapacity / 4;
    const auto first = std::find_if(FOffsets.begin(), FOffsets.end(),
                                    [&](uint64_t offset) { return offset >= quarter && offset >= entrySize; });
    if (first == FOffsets.end()) {
        FOffsets.clear();
        FUsed = 0;
        return;
    }
    const size_t cut = static_cast<size_t>(*first);
    // The two ranges may overlap, which memmove allows and memcpy does not.
    std::memmove(FData.get(), FData.get() + cut, FUsed - cut);
    FUsed -= cut;
    FOffsets.erase(FOffsets.begin(), first);
    // The kept entries moved down by cut bytes, so their starts must follow.
    for (uint64_t& offset : FOffsets) offset -= cut;
}

size_t TDebugMessageStore::EntryEnd(size_t index) const noexcept {
    return index + 1 < FOffsets.size() ? static_cast<size_t>(FOffsets[index + 1]) : FUsed;
}

std::span<const uint8_t> TDebugMessageStore::Record(size_t index) const noexcept {
    const size_t offset = static_cast<size_t>(FOffsets[index]);
    // The span points into the block, so a later Store may move or overwrite what it shows. The
    // index must be that of an existing entry.
    return {FData.get() + offset, EntryEnd(index) - offset - EntryTrailerSize};
}

double TDebugMessageStore::TimeStamp(size_t index) const noexcept {
    const uint8_t* at = FData.get() + EntryEnd(index) - EntryTrailerSize;
    return std::bit_cast<double>(Bytes::LoadLittle<uint64_t>(at));
}

uint32_t TDebugMessageStore::RepeatCount(size_t index) const noexcept {
    return Bytes::LoadLittle<uint32_t>(FData.get() + EntryEnd(index) - 4);
}

double DayCountOf(const std::tm& local, uint32_t milliseconds) noexcept {
    const int64_t days =
        DaysFromCivil(int64_t{local.tm_year} + 1900, int64_t{local.tm_mon} + 1, local.tm_mday) + DaysFrom1899To1970;
    const double seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + milliseconds / 1000.0;
    // Whole days plus the fraction of the day: 1 January 1970 at 06:00 gives 25569.25.
    return static_cast<double>(days) + seconds / 86400.0;
}

double LocalTimeDayCount() {
    const auto now = std::chrono::system_clock::now();
    const auto sinceEpoch = now.time_since_epoch();
    // Rounding down, not toward zero, keeps the milliseconds within 0 to 999 even for a clock set
    // before 1970.
    const auto wholeSeconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch - wholeSeconds);
    const std::tm local = Platform::LocalCalendarTime(static_cast<std::time_t>(wholeSeconds.count()));
    return DayCountOf(local, static_cast<uint32_t>(milliseconds.count()));
}

} // namespace Varno::Common::DebugTools
