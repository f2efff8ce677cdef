// The cached per-version layouts (function patterns, format and version words,
// the trial bases of every mask) against TMatrixUtil.

#include <gtest/gtest.h>

#include "tests/encoder/reference/ReferencePipeline.h"
#include "encoder/FunctionPatterns.h"
#include "encoder/SymbolLayout.h"

using namespace Varno::Common::QRCode;

// For every version and mask, the layout's trial with all data bits 0 (rows and
// columns) equals BuildMatrix of an all-zero stream: function patterns, version
// information, level L's format word and the mask over the data cells.
TEST(FastLayout, EveryVersionAndMaskMatchesTheMatrixBuilder) {
    const TErrorCorrectionLevel level(1);
    for (int32_t v = 1; v <= 40; ++v) {
        const Fast::TSymbolLayout& layout = Fast::SymbolLayout(v);
        const int32_t side = 4 * v + 17;
        ASSERT_EQ(layout.Side, side);
        TBitArray zeros;
        for (int32_t i = 0; i < TVersion::GetVersionForNumber(v)->GetTotalCodewords(); ++i) zeros.AppendBits(0, 8);
        ASSERT_EQ(static_cast<int32_t>(layout.Order.size()), zeros.GetSize());
        for (int32_t mask = 0; mask < 8; ++mask) {
            TByteMatrix reference(side, side);
            TMatrixUtil builder;
            builder.BuildMatrix(zeros, level, v, mask, reference);
            ASSERT_FALSE(builder.MatrixUtilError());
            for (int32_t y = 0; y < side; ++y)
                for (int32_t x = 0; x < side; ++x) {
                    const bool dark = reference.Get(x, y) == 1;
                    ASSERT_EQ(((layout.BaseWord(mask, 0, y, x / 64) >> (x % 64)) & 1) != 0, dark)
                        << "version " << v << " mask " << mask << " cell (" << x << ", " << y << ")";
                    ASSERT_EQ(((layout.BaseWord(mask, 1, x, y / 64) >> (y % 64)) & 1) != 0, dark)
                        << "version " << v << " mask " << mask << " transposed cell (" << x << ", " << y << ")";
                }
        }
    }
}

TEST(FastLayout, FormatAndVersionWordsEqualTheMatrixBuilders) {
    auto value = [](const TBitArray& a) {
        uint32_t w = 0;
        for (int32_t i = 0; i < a.GetSize(); ++i) w = (w << 1) | (a.Get(i) ? 1u : 0u);
        return w;
    };
    TMatrixUtil builder;
    for (int32_t levelBits = 0; levelBits < 4; ++levelBits)
        for (int32_t mask = 0; mask < 8; ++mask) {
            TBitArray word;
            builder.FormatInformationBits(TErrorCorrectionLevel(levelBits), mask, word);
            EXPECT_EQ(Fast::ComputeFormatWord(levelBits, mask), value(word)) << levelBits << "/" << mask;
            EXPECT_EQ(Fast::FormatWord(levelBits, mask), value(word)) << levelBits << "/" << mask;
        }
    for (int32_t v = 7; v <= 40; ++v) {
        TBitArray word;
        builder.VersionInformationBits(v, word);
        EXPECT_EQ(Fast::ComputeVersionWord(v), value(word)) << "version " << v;
    }
    EXPECT_FALSE(builder.MatrixUtilError());
}
