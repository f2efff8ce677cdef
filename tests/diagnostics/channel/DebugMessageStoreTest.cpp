/*
 * Exercises the bounded store of debug records: counting of repeats, eviction when space runs out,
 * and time stamps. Records here are runs of one fill byte, sized so that record plus trailer gives
 * a round entry size, which makes offsets easy to predict. The eviction cases start from the same
 * full store and compare the surviving entries by their fill byte.
 */
#include "diagnostics/channel/DebugMessageStore.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Varno::Common::DebugTools;

namespace {

// Entries of the store are record + 12 bytes; the store never parses records.
std::vector<uint8_t> Record(size_t entrySize, uint8_t fill) {
    // entrySize counts the trailer, so it must be at least 12; a smaller value would wrap around.
    // An entry of 50 has a record of 38 bytes.
    return std::vector<uint8_t>(entrySize - TDebugMessageStore::EntryTrailerSize, fill);
}

void Store(TDebugMessageStore& store, const std::vector<uint8_t>& record) {
    store.Store(record.data(), static_cast<uint32_t>(record.size()));
}

std::vector<uint8_t> RecordAt(const TDebugMessageStore& store, size_t index) {
    // Copies the bytes out, so they can be compared with a vector and do not depend on the store
    // afterwards.
    const auto bytes = store.Record(index);
    return {bytes.begin(), bytes.end()};
}

// A store of 400 bytes holding eight distinct 50-byte entries, full to the last byte.
TDebugMessageStore FullStore() {
    TDebugMessageStore store(400);
    // The fill byte is the entry's number. Different fills also keep neighbours from being merged
    // as repeats.
    for (uint8_t i = 0; i < 8; ++i) Store(store, Record(50, i));
    return store;
}

} // namespace

TEST(DebugMessageStoreTest, RepeatsOfTheLastEntryAreCounted) {
    TDebugMessageStore store;
    EXPECT_EQ(store.Capacity(), 1048576u);
    const auto a = Record(40, 'a');
    const auto b = Record(40, 'b');
    Store(store, a);
    // The second identical record raises the count and takes no space: Used stays at 40.
    Store(store, a);
    ASSERT_EQ(store.Count(), 1u);
    EXPECT_EQ(store.RepeatCount(0), 2u);
    EXPECT_EQ(store.Used(), 40u);

    Store(store, b);
    // Only the last entry is compared. With b in between, the same bytes as entry 0 become a third
    // entry with a count of its own.
    Store(store, a);
    ASSERT_EQ(store.Count(), 3u);
    EXPECT_EQ(store.Offsets(), (std::vector<uint64_t>{0, 40, 80}));
    EXPECT_EQ(RecordAt(store, 1), b);
    EXPECT_EQ(RecordAt(store, 2), a);
    EXPECT_EQ(store.RepeatCount(2), 1u);

    // Same leading bytes, other length: a new entry.
    const std::vector<uint8_t> prefix(a.begin(), a.end() - 1);
    Store(store, prefix);
    EXPECT_EQ(store.Count(), 4u);
}

TEST(DebugMessageStoreTest, EntryLargerThanTheStoreIsDropped) {
    TDebugMessageStore store(400);
    // One byte over the capacity is refused and leaves the store empty, while exactly 400 is
    // accepted below.
    Store(store, Record(401, 1));
    EXPECT_EQ(store.Count(), 0u);
    EXPECT_EQ(store.Used(), 0u);
    Store(store, Record(400, 2));
    EXPECT_EQ(store.Count(), 1u);
    EXPECT_EQ(store.Used(), 400u);
}

TEST(DebugMessageStoreTest, AFullStoreDropsEntriesUpToTheQuarterMark) {
    const TDebugMessageStore full = FullStore();
    EXPECT_EQ(full.Used(), 400u) << "an entry that just fits moves nothing";
    ASSERT_EQ(full.Count(), 8u);

    struct TCase {
        size_t EntrySize;
        size_t FirstKept; // the old entry now at offset 0; 8 = none kept
        std::vector<uint64_t> Offsets;
    };
    // The first kept entry is the first whose offset reaches both 100 and the new size. For 170
    // that is offset 200, entry 4: four old entries move to 0 to 150 and the new one starts at
    // 200.
    const TCase cases[] = {
        // The quarter mark (100) is the first bound: entries 0 and 1 go.
        {50, 2, {0, 50, 100, 150, 200, 250, 300}},
        {100, 2, {0, 50, 100, 150, 200, 250, 300}},
        // The new entry's size is the second bound: offset 200 is the first at or beyond 170.
        {170, 4, {0, 50, 100, 150, 200}},
        {350, 7, {0, 50}},
        // No entry starts at or beyond 351: everything goes.
        {351, 8, {0}},
    };
    for (const TCase& c : cases) {
        TDebugMessageStore store = FullStore();
        const auto added = Record(c.EntrySize, 0xEE);
        Store(store, added);
        EXPECT_EQ(store.Offsets(), c.Offsets) << "entry of " << c.EntrySize;
        ASSERT_EQ(store.Count(), c.Offsets.size());
        // All entries but the last are old ones of 50 bytes. The case of 100 gives 6 * 50 + 100 =
        // 400, full again.
        EXPECT_EQ(store.Used(), (c.Offsets.size() - 1) * 50 + c.EntrySize);
        for (size_t i = 0; i + 1 < store.Count(); ++i) {
            // The fill byte shows which old entry now stands at i, so a shift by the wrong
            // distance is caught.
            EXPECT_EQ(RecordAt(store, i), Record(50, static_cast<uint8_t>(c.FirstKept + i))) << c.EntrySize;
            EXPECT_EQ(store.RepeatCount(i), 1u);
        }
        EXPECT_EQ(RecordAt(store, store.Count() - 1), added);
    }
}

TEST(DebugMessageStoreTest, TimeStampIsTheLocalDayCount) {
    // tm_year counts from 1900 and tm_mon from 0, so this is 30 December 1899, day 0. By the same
    // count 1 January 1970 is day 25569.
    std::tm epoch{};
    epoch.tm_year = -1;
    epoch.tm_mon = 11;
    epoch.tm_mday = 30;
    EXPECT_DOUBLE_EQ(DayCountOf(epoch, 0), 0.0);
    std::tm unixEpoch{};
    unixEpoch.tm_year = 70;
    unixEpoch.tm_mday = 1;
    EXPECT_DOUBLE_EQ(DayCountOf(unixEpoch, 0), 25569.0);
    std::tm leapDay{};
    leapDay.tm_year = 124;
    leapDay.tm_mon = 1;
    leapDay.tm_mday = 29;
    leapDay.tm_hour = 18;
    // 29 February 2024 is day 45351, and 18 of 24 hours add 0.75.
    EXPECT_DOUBLE_EQ(DayCountOf(leapDay, 0), 45351.75);
    leapDay.tm_hour = 0;
    // The second argument is in milliseconds: 43199999 of them are 43199.999 seconds, just short
    // of half a day.
    EXPECT_DOUBLE_EQ(DayCountOf(leapDay, 43200000 - 1), 45351.0 + (43200.0 - 0.001) / 86400.0);

    TDebugMessageStore store(100);
    const double before = LocalTimeDayCount();
    Store(store, Record(20, 1));
    const double after = LocalTimeDayCount();
    EXPECT_GE(store.TimeStamp(0), before);
    EXPECT_LE(store.TimeStamp(0), after);
    // Day 45000 is 15 March 2023, so a clock value counted from another epoch, such as 1970, fails
    // here.
    EXPECT_GT(before, 45000.0);
}
