// Version table and version choice.

#include <gtest/gtest.h>

#include "encoder/reference/Version.h"

using namespace Varno::Common::QRCode;

namespace {
const TErrorCorrectionLevel L(1);
}

TEST(Version, TelltaleRowsOfTheTable) {
    struct Row {
        int32_t version, level, ec;
        std::vector<std::pair<int32_t, int32_t>> groups;
        int32_t total;
    } rows[] = {
        {1, 0, 7, {{1, 19}}, 26},
        {1, 3, 17, {{1, 9}}, 26},
        {5, 0, 26, {{1, 108}}, 134},
        {5, 1, 24, {{2, 43}}, 134},
        {5, 2, 18, {{2, 15}, {2, 16}}, 134},
        {5, 3, 22, {{2, 11}, {2, 12}}, 134},
        {10, 0, 18, {{2, 68}, {2, 69}}, 346},
        {14, 0, 30, {{3, 115}, {1, 116}}, 581},
        {40, 0, 30, {{19, 118}, {6, 119}}, 3706},
    };
    for (const Row& r : rows) {
        auto v = TVersion::GetVersionForNumber(r.version);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->GetTotalCodewords(), r.total) << "version " << r.version;
        const TECBlocks& blocks = v->GetECBlocksForOrdinal(r.level);
        EXPECT_EQ(blocks.GetECCodewordsPerBlock(), r.ec) << "version " << r.version;
        ASSERT_EQ(blocks.GetECBlocks().size(), r.groups.size());
        for (size_t g = 0; g < r.groups.size(); ++g) {
            EXPECT_EQ(blocks.GetECBlocks()[g].GetCount(), r.groups[g].first);
            EXPECT_EQ(blocks.GetECBlocks()[g].GetDataCodewords(), r.groups[g].second);
        }
    }
}

// ISO/IEC 18004 Table 1 totals; every block set of a version must add up to its total.
TEST(Version, EveryVersionIsConsistent) {
    const int32_t totals[41] = {0,    26,   44,   70,   100,  134,  172,  196,  242,  292,  346,  404,  466,  532,
                                581,  655,  733,  815,  901,  991,  1085, 1156, 1258, 1364, 1474, 1588, 1706, 1828,
                                1921, 2051, 2185, 2323, 2465, 2611, 2761, 2876, 3034, 3196, 3362, 3532, 3706};
    for (int32_t n = 1; n <= 40; ++n) {
        auto v = TVersion::GetVersionForNumber(n);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->GetVersionNumber(), n);
        EXPECT_EQ(v->GetTotalCodewords(), totals[n]) << "version " << n;
        EXPECT_EQ(v->GetDimensionForVersion(), 4 * n + 17);
        EXPECT_EQ(&v->GetECBlocksForLevel(L), &v->GetECBlocksForOrdinal(0));
        for (int32_t level = 1; level < 4; ++level) {
            const TECBlocks& b = v->GetECBlocksForOrdinal(level);
            int32_t sum = 0;
            for (const TECB& g : b.GetECBlocks())
                sum += g.GetCount() * (g.GetDataCodewords() + b.GetECCodewordsPerBlock());
            EXPECT_EQ(sum, totals[n]) << "version " << n << " level " << level;
        }
        const TECBlocks& b = v->GetECBlocksForLevel(L);
        int32_t sum = 0, blocks = 0;
        for (const TECB& g : b.GetECBlocks()) {
            sum += g.GetCount() * (g.GetDataCodewords() + b.GetECCodewordsPerBlock());
            blocks += g.GetCount();
        }
        EXPECT_EQ(sum, totals[n]) << "version " << n;
        EXPECT_EQ(b.GetNumBlocks(), blocks);
        EXPECT_EQ(b.GetTotalECCodewords(), blocks * b.GetECCodewordsPerBlock());
        if (b.GetECBlocks().size() == 2) {
            EXPECT_EQ(b.GetECBlocks()[1].GetDataCodewords(), b.GetECBlocks()[0].GetDataCodewords() + 1);
        }
        const auto& centres = v->GetAlignmentPatternCenters();
        if (n == 1) {
            EXPECT_TRUE(centres.empty());
        } else {
            EXPECT_EQ(centres.size(), static_cast<size_t>(n / 7 + 2)) << "version " << n;
            EXPECT_EQ(centres.front(), 6);
            EXPECT_EQ(centres.back(), 4 * n + 10);
        }
    }
    EXPECT_EQ(TVersion::GetVersionForNumber(7)->GetAlignmentPatternCenters(), (std::vector<int32_t>{6, 22, 38}));
    EXPECT_EQ(TVersion::GetVersionForNumber(40)->GetAlignmentPatternCenters(),
              (std::vector<int32_t>{6, 30, 58, 86, 114, 142, 170}));
    EXPECT_FALSE(TVersion::GetVersionForNumber(0));
    EXPECT_FALSE(TVersion::GetVersionForNumber(41));
}

TEST(Version, ChooseVersionAtTheCapacityBoundaries) {
    struct Case {
        int64_t bits;
        int32_t version;
    } cases[] = {
        {0, 1}, {152, 1}, {153, 2}, {272, 2}, {273, 3}, {2956 * 8, 40}, {2956 * 8 + 1, 0},
    };
    for (auto c : cases) {
        auto v = TVersion::ChooseVersion(c.bits, L);
        EXPECT_EQ(v ? v->GetVersionNumber() : 0, c.version) << c.bits << " bits";
    }
}
