// The encoder's fast path against the plain steps: bit-parallel penalties
// against the cell-by-cell rules, and EncodeText against the step-by-step
// pipeline, over random inputs with fixed seeds.

#include <gtest/gtest.h>

#include <random>

#include "ReferencePipeline.h"
#include "encoder/BitGridPenalty.h"
#include "foundation/core/Exception.h"
#include "encoder/CodewordStream.h"
#include "encoder/SymbolBuilder.h"

using namespace Varno::Common::QRCode;
using EncoderTests::ReferenceEncode;
namespace D = Varno::Common::QRCode::Detail;

namespace {

struct TGrids {
    std::unique_ptr<D::TBitGrid> Rows = std::make_unique<D::TBitGrid>();
    std::unique_ptr<D::TBitGrid> Columns = std::make_unique<D::TBitGrid>();
};

TGrids GridsOf(const TByteMatrix& m) {
    TGrids g;
    g.Rows->ClearLines(D::GridLines);
    g.Columns->ClearLines(D::GridLines);
    for (int32_t y = 0; y < m.Height(); ++y)
        for (int32_t x = 0; x < m.Width(); ++x)
            if (m.Get(x, y) == 1) {
                g.Rows->Set(x, y);
                g.Columns->Set(y, x);
            }
    return g;
}

// Random cells of a given darkness, with planted finder-like sequences and long runs.
TByteMatrix RandomMatrix(int32_t side, double darkness, std::mt19937& rng) {
    TByteMatrix m(side, side);
    std::bernoulli_distribution dark(darkness);
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) m.SetBoolean(x, y, dark(rng));
    static const uint8_t pattern[11] = {0, 0, 0, 0, 1, 0, 1, 1, 1, 0, 1};
    const int32_t plants = side / 4;
    for (int32_t i = 0; i < plants && side >= 11; ++i) {
        const int32_t line = static_cast<int32_t>(rng() % static_cast<uint32_t>(side));
        const int32_t start = static_cast<int32_t>(rng() % static_cast<uint32_t>(side - 10));
        const bool reversed = rng() % 2 == 0, vertical = rng() % 2 == 0;
        for (int32_t k = 0; k < 11; ++k) {
            const uint8_t v = pattern[reversed ? 10 - k : k];
            if (vertical) m.SetInteger(line, start + k, v);
            else m.SetInteger(start + k, line, v);
        }
    }
    for (int32_t i = 0; i < plants; ++i) { // runs
        const int32_t y = static_cast<int32_t>(rng() % static_cast<uint32_t>(side));
        const int32_t len = 1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(side));
        const bool v = rng() % 2 == 0;
        for (int32_t x = 0; x < len; ++x) m.SetBoolean(x, y, v);
    }
    return m;
}

std::u16string RandomText(std::mt19937& rng, int32_t kind, size_t length) {
    static const std::u16string alnum = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";
    std::u16string t;
    for (size_t i = 0; i < length; ++i) {
        switch (kind) {
        case 0: t.push_back(static_cast<char16_t>(u'0' + rng() % 10)); break;
        case 1: t.push_back(alnum[rng() % alnum.size()]); break;
        case 2: t.push_back(static_cast<char16_t>(rng() % 256)); break;
        default: {
            const uint32_t r = rng() % 10;
            if (r < 5) t.push_back(static_cast<char16_t>(0x20 + rng() % 0x5F));
            else if (r < 8) t.push_back(static_cast<char16_t>(0x100 + rng() % 0xD700));
            else if (r < 9) { t.push_back(static_cast<char16_t>(0xD800 + rng() % 0x400)); t.push_back(static_cast<char16_t>(0xDC00 + rng() % 0x400)); }
            else t.push_back(static_cast<char16_t>(0xD800 + rng() % 0x800)); // lone surrogate
        }
        }
    }
    return t;
}

} // namespace

TEST(FastPenalty, EqualsTheCellByCellRules) {
    std::mt19937 rng(424242);
    const int32_t sides[] = {1, 2, 7, 11, 12, 21, 22, 25, 26, 27, 28, 57, 63, 64, 65, 101, 127, 128, 129, 177};
    const double darkness[] = {0.5, 0.2, 0.8, 0.03};
    for (int32_t side : sides)
        for (double d : darkness)
            for (int32_t round = 0; round < 2; ++round) {
                SCOPED_TRACE(testing::Message() << "side " << side << ", darkness " << d << ", round " << round);
                TByteMatrix m = RandomMatrix(side, d, rng);
                const TGrids g = GridsOf(m);
                ASSERT_EQ(D::GridRunPenalty(*g.Rows, side), TEncoder::RunPenalty(m, true));
                ASSERT_EQ(D::GridRunPenalty(*g.Columns, side), TEncoder::RunPenalty(m, false));
                ASSERT_EQ(D::GridBlockPenalty(*g.Rows, side), TEncoder::BlockPenalty(m));
                ASSERT_EQ(D::GridFinderLikePenalty(*g.Rows, side) + D::GridFinderLikePenalty(*g.Columns, side),
                          TEncoder::FinderLikePenalty(m));
                ASSERT_EQ(D::GridBalancePenalty(*g.Rows, side), TEncoder::BalancePenalty(m));
                const int32_t total = TEncoder::MaskPenalty(m);
                ASSERT_EQ(D::GridMaskPenalty(*g.Rows, *g.Columns, side, 2147483647), total);
                for (auto [name, variant] : D::GridMaskPenaltyVariants()) {
                    ASSERT_EQ(variant(*g.Rows, *g.Columns, side, 2147483647), total) << name;
                    ASSERT_EQ(variant(*g.Rows, *g.Columns, side, total + 1), total) << name;
                }
                int32_t dark = 0;
                const int32_t rowsPart = D::GridRowsPenalty(*g.Rows, side, 2147483647, dark);
                ASSERT_EQ(rowsPart + D::GridColumnsPenalty(*g.Columns, side, 2147483647) + D::BalanceFromDark(dark, side), total);
                ASSERT_EQ(D::GridMaskPenalty(*g.Rows, *g.Columns, side, total + 1), total);
                if (total > 0) { ASSERT_GE(D::GridMaskPenalty(*g.Rows, *g.Columns, side, total / 2 + 1), total / 2 + 1); }
            }
}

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
        const int32_t mask = D::BuildBestSymbol(stream.data(), v, 1, fast);
        ASSERT_GE(mask, 0);
        ASSERT_LT(mask, 8);
        TMatrixUtil builder;
        builder.BuildMatrix(bits, level, v, mask, reference);
        ASSERT_EQ(fast.Cells(), reference.Cells()) << "version " << v << " mask " << mask;
        // Level bits other than L's 01 take the general composition of a trial.
        for (int32_t levelBits : {0, 2, 3}) {
            if (v % 9 != levelBits) continue;
            TByteMatrix other(side, side), otherReference(side, side);
            const int32_t otherMask = D::BuildBestSymbol(stream.data(), v, levelBits, other);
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

// EncodeText against the step-by-step pipeline: mode, version, mask and
// every cell, for random texts under every input encoding, across versions.
TEST(FastEncodeText, EqualsTheStepByStepPipeline) {
    std::mt19937 rng(31337);
    const TQRCodeEncoding encodings[] = {qrAuto, qrNumeric, qrAlphanumeric, qrISO88591, qrUTF8NoBOM, qrUTF8BOM,
                                         static_cast<TQRCodeEncoding>(9)};
    const size_t lengths[] = {0, 1, 5, 17, 40, 90, 200, 420, 800, 1500};
    int32_t compared = 0;
    for (size_t length : lengths)
        for (TQRCodeEncoding encoding : encodings) {
            const int32_t kind = static_cast<int32_t>(rng() % 4);
            const std::u16string text = RandomText(rng, kind, length);
            SCOPED_TRACE(testing::Message() << "length " << length << ", kind " << kind << ", encoding " << int(encoding));
            auto r = ReferenceEncode(text, encoding);
            TEncoder encoder;
            TQRCode code;
            if (!r) {
                EXPECT_THROW(encoder.EncodeText(text, encoding, TErrorCorrectionLevel(1), code), Varno::Common::Exception);
                continue;
            }
            encoder.EncodeText(text, encoding, TErrorCorrectionLevel(1), code);
            ASSERT_NE(code.Matrix(), nullptr);
            EXPECT_FALSE(r->EncoderError);
            EXPECT_EQ(code.Mode(), r->Mode);
            EXPECT_EQ(code.Version(), r->Version);
            EXPECT_EQ(code.MaskPattern(), r->Mask);
            ASSERT_EQ(code.Matrix()->Cells(), r->Matrix->Cells());
            ++compared;
        }
    // Two large symbols, one in each of the modes that reach version 40 with the fewest characters.
    for (auto [kind, length] : {std::pair{0, size_t{7000}}, std::pair{2, size_t{2900}}}) {
        const std::u16string text = RandomText(rng, kind, length);
        auto r = ReferenceEncode(text, qrAuto);
        ASSERT_TRUE(r);
        TEncoder encoder;
        TQRCode code;
        encoder.EncodeText(text, qrAuto, TErrorCorrectionLevel(1), code);
        EXPECT_EQ(code.Version(), r->Version);
        EXPECT_EQ(code.MaskPattern(), r->Mask);
        ASSERT_EQ(code.Matrix()->Cells(), r->Matrix->Cells());
        ++compared;
    }
    EXPECT_GT(compared, 50);
}
