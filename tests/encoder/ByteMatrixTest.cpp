// TByteMatrix, the module grid that the fast path writes its symbol into.

#include <gtest/gtest.h>

#include "encoder/ByteMatrix.h"

using namespace Varno::Common::QRCode;

TEST(ByteMatrix, CellsValuesAndAddressing) {
    TByteMatrix m(21, 21);
    EXPECT_EQ(m.Width(), 21);
    EXPECT_EQ(m.Height(), 21);
    for (int32_t y = 0; y < 21; ++y)
        for (int32_t x = 0; x < 21; ++x) ASSERT_EQ(m.Get(x, y), 0);
    m.SetBoolean(20, 0, true);
    EXPECT_EQ(m.GetArray()[0][20], 1);
    EXPECT_EQ(m.Get(0, 20), 0);
    m.SetInteger(3, 4, -1);
    EXPECT_EQ(m.Get(3, 4), -1);
    m.SetInteger(3, 4, 254);
    EXPECT_EQ(m.Get(3, 4), 254);
    m.Clear(255);
    EXPECT_EQ(m.Get(20, 20), -1);
    EXPECT_EQ(m.Get(0, 0), -1);
    m.SetBoolean(5, 6, false);
    EXPECT_EQ(m.Get(5, 6), 0);

    TByteMatrix wide(5, 2); // not square: X stays the column
    wide.SetBoolean(4, 1, true);
    EXPECT_EQ(wide.GetArray()[1][4], 1);
}
