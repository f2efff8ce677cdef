// The mode table: indicators and count-field widths, by version number and
// through a TVersion.

#include <gtest/gtest.h>

#include "encoder/Mode.h"
#include "encoder/reference/Version.h"

using namespace Varno::Common::QRCode;

// Walks a table of modes and compares each one's indicator once, then its count-field width at
// both ends of the three version ranges, so a range limit off by one version fails.
TEST(Mode, IndicatorsAndCountFieldWidths) {
    struct Case {
        TMode mode;
        // The number in each width's name is the version it applies to; 0 means the mode has no
        // count field.
        int32_t indicator, w1, w9, w10, w26, w27, w40;
    } cases[] = {
        {qmTerminator, 0x0, 0, 0, 0, 0, 0, 0},         {qmNumeric, 0x1, 10, 10, 12, 12, 14, 14},
        {qmAlphanumeric, 0x2, 9, 9, 11, 11, 13, 13},   {qmStructuredAppend, 0x3, 0, 0, 0, 0, 0, 0},
        {qmByte, 0x4, 8, 8, 16, 16, 16, 16},           {qmECI, 0x7, 0, 0, 0, 0, 0, 0},
        {qmKanji, 0x8, 8, 8, 10, 10, 12, 12},          {qmFNC1FirstPosition, 0x5, 0, 0, 0, 0, 0, 0},
        {qmFNC1SecondPosition, 0x9, 0, 0, 0, 0, 0, 0}, {qmHanzi, 0xD, 8, 8, 10, 10, 12, 12},
    };
    for (auto c : cases) {
        EXPECT_EQ(ModeIndicator(c.mode), c.indicator) << int(c.mode);
        const int32_t versions[] = {1, 9, 10, 26, 27, 40};
        // Must keep the order of versions, since one index reads both: numeric at i = 2 expects 12
        // bits for version 10.
        const int32_t widths[] = {c.w1, c.w9, c.w10, c.w26, c.w27, c.w40};
        for (int32_t i = 0; i < 6; ++i) {
            EXPECT_EQ(CountFieldWidth(c.mode, versions[i]), widths[i]) << int(c.mode) << " v" << versions[i];
            EXPECT_EQ(CountFieldWidth(c.mode, *TVersion::GetVersionForNumber(versions[i])), widths[i]);
        }
    }
}
