/*
 * Checks TStructure, a growing array of items whose byte size is set at run time and which lie
 * back to back in one block. Insert returns a pointer to a zero-filled item that the test then
 * fills, with -1 meaning the end. Growth, order, clearing and the fixed item size are compared
 * with expected numbers or a std::vector. For the failure case a replacement reallocator is
 * installed for a short scope, and the structure must come out of it unchanged.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/core/Exception.h"
#include "foundation/structures/BlockMemory.h"
#include "foundation/structures/Structure.h"
#include "ExpectThrow.h"

using Varno::Common::EOutOfMemory;
using Varno::Common::Exception;
using Varno::Common::Structures::SetBlockReallocator;
using Varno::Common::Structures::TReallocateProc;
using Varno::Common::Structures::TStructure;

namespace {

int32_t ItemValue(const TStructure& s, int64_t index) {
    int32_t value;
    // Copied bytewise, so the item needs no particular alignment or type.
    std::memcpy(&value, s.GetItem(index), sizeof value);
    return value;
}

void PutItem(void* item, int32_t value) { std::memcpy(item, &value, sizeof value); }

bool IsZeroFilled(const void* item, int32_t size) {
    const auto* p = static_cast<const uint8_t*>(item);
    for (int32_t i = 0; i < size; ++i)
        if (p[i] != 0) return false;
    return true;
}

// Fails every allocation while installed.
struct TFailingAllocator {
    // SetBlockReallocator returns the procedure it replaces, which the destructor puts back;
    // objects of this type must therefore end in the reverse order of their creation.
    TFailingAllocator() : FPrevious(SetBlockReallocator([](void*, std::size_t) -> void* { return nullptr; })) {}
    ~TFailingAllocator() { SetBlockReallocator(FPrevious); }
    TReallocateProc FPrevious;
};

} // namespace

TEST(Structure, GrowsByDoublingAndZeroFillsInsertedItems) {
    TStructure s(u"Test", 12);
    void* first = s.Insert(-1);
    EXPECT_EQ(first, s.GetItem(0));
    EXPECT_TRUE(IsZeroFilled(first, 12));
    EXPECT_EQ(s.GetLength(), 1);
    EXPECT_EQ(s.GetCapacity(), 1);
    PutItem(first, 111);

    // Inserting at 0 moves the first item up to index 1.
    void* second = s.Insert(0);
    EXPECT_TRUE(IsZeroFilled(second, 12));
    EXPECT_EQ(s.GetCapacity(), 2);
    EXPECT_EQ(ItemValue(s, 1), 111);

    // The capacities for lengths 3 to 9: 2 doubles to 4 at the third item, 4 to 8 at the fifth and
    // 8 to 16 at the ninth.
    const std::vector<int64_t> capacities = {4, 4, 8, 8, 8, 8, 16};
    for (int64_t expected : capacities) {
        s.Insert(-1);
        EXPECT_EQ(s.GetCapacity(), expected) << "length " << s.GetLength();
    }
    EXPECT_EQ(s.GetLength(), 9);
}

TEST(Structure, InsertKeepsOrderAtEveryPosition) {
    // Building 0..7 by inserting at the front, the middle and the end must
    // give back-to-back items in index order.
    TStructure s(u"Order", 4);
    std::vector<int32_t> model;
    const int64_t positions[] = {-1, 0, 1, -1, 2, 0, 5, 3};
    int32_t next = 0;
    for (int64_t position : positions) {
        PutItem(s.Insert(position), next);
        // The vector repeats each insertion. The values end up as 5, 1, 2, 7, 4, 0, 6, 3.
        model.insert(position < 0 ? model.end() : model.begin() + position, next);
        ++next;
    }
    ASSERT_EQ(s.GetLength(), static_cast<int64_t>(model.size()));
    for (std::size_t i = 0; i < model.size(); ++i) EXPECT_EQ(ItemValue(s, static_cast<int64_t>(i)), model[i]) << i;
    EXPECT_EQ(s.GetMemory(), s.GetItem(0));
}

TEST(Structure, ItemSizeChangesOnlyWithoutBlock) {
    TStructure s(u"Sizes", 8);
    s.SetItemSize(16); // no block yet
    EXPECT_EQ(s.GetItemSize(), 16);
    s.Insert(-1);
    // With a block present the same size is still accepted; a different one would make the stored
    // items unreadable at their old offsets.
    EXPECT_NO_THROW(s.SetItemSize(16));
    ASSERT_TRUE(TesseraTest::Throws<Exception>([&] { s.SetItemSize(4); }, "Cannot change item size."));
    EXPECT_EQ(s.GetItemSize(), 16);
    EXPECT_EQ(s.GetLength(), 1);
}

TEST(Structure, ClearStartsAgainFromCapacityOne) {
    TStructure s(u"Clear", 4);
    for (int i = 0; i < 5; ++i) s.Insert(-1);
    s.Clear();
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_EQ(s.GetCapacity(), 0);
    EXPECT_EQ(s.GetMemory(), nullptr);
    s.Insert(-1);
    EXPECT_EQ(s.GetCapacity(), 1);
    // The size it already has, so this must not raise although a block exists again.
    s.SetItemSize(4);
}

TEST(Structure, OutOfMemoryKeepsThePreviousBlock) {
    TStructure s(u"Patterns", 16);
    PutItem(s.Insert(-1), 7);
    PutItem(s.Insert(-1), 8);
    void* block = s.GetMemory();
    {
        // Two items fill the capacity of 2, so the next Insert must ask for 4, the capacity the
        // message names. The scope puts the earlier reallocator back before the structure is
        // destroyed.
        TFailingAllocator failing;
        ASSERT_TRUE(TesseraTest::Throws<EOutOfMemory>(
            [&] { s.Insert(-1); }, "Out of memory in structure \"Patterns\", Add (Capacity 4, ItemSize 16)."));
    }
    EXPECT_EQ(s.GetLength(), 2);
    EXPECT_EQ(s.GetCapacity(), 2);
    // The same address and values show that the old block was neither released nor replaced when
    // the larger one was refused.
    EXPECT_EQ(s.GetMemory(), block);
    EXPECT_EQ(ItemValue(s, 0), 7);
    EXPECT_EQ(ItemValue(s, 1), 8);
}
