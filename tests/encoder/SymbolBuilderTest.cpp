// The symbol builder (placement, mask trials, final matrix) against
// TMatrixUtil::BuildMatrix and SelectMask, for every version.

#include <gtest/gtest.h>

#include <random>

#include "tests/encoder/reference/ReferencePipeline.h"
#include "encoder/SymbolBuilder.h"

using namespace Varno::Common::QRCode;

// For every version: the symbol built from the cached layout and bit grids
// equals BuildMatrix with the mask it chose, and that mask is SelectMask's.
TEST(FastSymbol, EveryVersionMatchesTheMatrixBuilder) {
    std::mt19937 rng(99);
    const TErrorCorrectionLevel level(1);
    for (int32_t v = 1; v <= 40; ++v) {
        const int32_t total = TVersion::GetVersionForNumber(v)->GetTotalCodewords();
        TByteArray stream(static_cast<size_t>(total));
        for (auto& b : stream) b = static_cast<uint8_t>(rng());
        TBitArray bits;
        for (uint8_t b : stream) bits.AppendBits(b, 8);
        const int32_t side = 4 * v + 17;
        TByteMatrix fast(side, side), reference(side, side);
        const int32_t mask = Fast::BuildBestSymbol(stream.data(), v, 1, fast);
        ASSERT_GE(mask, 0);
        ASSERT_LT(mask, 8);
        TMatrixUtil builder;
        builder.BuildMatrix(bits, level, v, mask, reference);
        ASSERT_EQ(fast.Cells(), reference.Cells()) << "version " << v << " mask " << mask;
        // Level bits other than L's 01 take the general composition of a trial.
        for (int32_t levelBits : {0, 2, 3}) {
            if (v % 9 != levelBits) continue;
            TByteMatrix other(side, side), otherReference(side, side);
            const int32_t otherMask = Fast::BuildBestSymbol(stream.data(), v, levelBits, other);
            TMatrixUtil otherBuilder;
            otherBuilder.BuildMatrix(bits, TErrorCorrectionLevel(levelBits), v, otherMask, otherReference);
            ASSERT_EQ(other.Cells(), otherReference.Cells()) << "version " << v << " level bits " << levelBits;
            TEncoder encoder;
            TByteMatrix scratch(side, side);
            EXPECT_EQ(encoder.SelectMask(bits, TErrorCorrectionLevel(levelBits), v, scratch), otherMask);
        }
        if (v <= 3 || v % 13 == 0 || v == 40) {
            TEncoder encoder;
            TByteMatrix scratch(side, side);
            EXPECT_EQ(encoder.SelectMask(bits, level, v, scratch), mask) << "version " << v;
        }
    }
}
