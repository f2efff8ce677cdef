// Masking and mask choice: the bit-parallel penalties (one trial, and eight at
// once in vector lanes) against the cell-by-cell rules, and the chosen mask
// against SelectMask where masks tie or nearly tie; random inputs, fixed seeds.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

#include "tests/encoder/reference/ReferencePipeline.h"
#include "encoder/BitGridPenalty.h"
#include "encoder/EightTrials.h"
#include "encoder/SymbolBuilder.h"
#include "encoder/SymbolLayout.h"

using namespace Varno::Common::QRCode;
using EncoderTests::ReferenceEncode;

namespace {

struct TGrids {
    std::unique_ptr<Fast::TBitGrid> Rows = std::make_unique<Fast::TBitGrid>();
    std::unique_ptr<Fast::TBitGrid> Columns = std::make_unique<Fast::TBitGrid>();
};

TGrids GridsOf(const TByteMatrix& m) {
    TGrids g;
    g.Rows->ClearLines(Fast::GridLines);
    g.Columns->ClearLines(Fast::GridLines);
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
            if (vertical)
                m.SetInteger(line, start + k, v);
            else
                m.SetInteger(start + k, line, v);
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

// The eight penalties that the step-by-step rules give a final codeword stream.
std::array<int32_t, 8> StepPenalties(const TBitArray& bits, int32_t levelBits, int32_t version) {
    std::array<int32_t, 8> penalties{};
    const int32_t side = 4 * version + 17;
    for (int32_t mask = 0; mask < 8; ++mask) {
        TByteMatrix m(side, side);
        TMatrixUtil builder;
        builder.BuildMatrix(bits, TErrorCorrectionLevel(levelBits), version, mask, m);
        penalties[static_cast<size_t>(mask)] = TEncoder::MaskPenalty(m);
    }
    return penalties;
}

// Tie: two masks share the lowest penalty. OneBelow: the lowest penalty is
// exactly one point below the best of the masks tried before it.
enum class TNear { Tie, OneBelow };

bool IsNear(const std::array<int32_t, 8>& p, TNear kind) {
    const auto lowest = std::min_element(p.begin(), p.end());
    if (kind == TNear::Tie) return std::count(p.begin(), p.end(), *lowest) >= 2;
    return lowest != p.begin() && *std::min_element(p.begin(), lowest) == *lowest + 1;
}

std::string Penalties(const std::array<int32_t, 8>& p) {
    std::string s;
    for (int32_t v : p) s += " " + std::to_string(v);
    return s;
}

std::u16string Letters(uint32_t seed, size_t length) {
    std::mt19937 rng(seed);
    std::u16string t;
    for (size_t i = 0; i < length; ++i) t.push_back(static_cast<char16_t>(u'a' + rng() % 26));
    return t;
}

TBitArray BitsOf(const TByteArray& bytes) {
    TBitArray bits;
    for (uint8_t b : bytes) bits.AppendBits(b, 8);
    return bits;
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
                ASSERT_EQ(Fast::GridRunPenalty(*g.Rows, side), TEncoder::RunPenalty(m, true));
                ASSERT_EQ(Fast::GridRunPenalty(*g.Columns, side), TEncoder::RunPenalty(m, false));
                ASSERT_EQ(Fast::GridBlockPenalty(*g.Rows, side), TEncoder::BlockPenalty(m));
                ASSERT_EQ(Fast::GridFinderLikePenalty(*g.Rows, side) + Fast::GridFinderLikePenalty(*g.Columns, side),
                          TEncoder::FinderLikePenalty(m));
                ASSERT_EQ(Fast::GridBalancePenalty(*g.Rows, side), TEncoder::BalancePenalty(m));
                const int32_t total = TEncoder::MaskPenalty(m);
                ASSERT_EQ(Fast::GridMaskPenalty(*g.Rows, *g.Columns, side, 2147483647), total);
                for (auto [name, variant] : Fast::GridMaskPenaltyVariants()) {
                    ASSERT_EQ(variant(*g.Rows, *g.Columns, side, 2147483647), total) << name;
                    ASSERT_EQ(variant(*g.Rows, *g.Columns, side, total + 1), total) << name;
                }
                int32_t dark = 0;
                const int32_t rowsPart = Fast::GridRowsPenalty(*g.Rows, side, 2147483647, dark);
                ASSERT_EQ(rowsPart + Fast::GridColumnsPenalty(*g.Columns, side, 2147483647) +
                              Fast::BalanceFromDark(dark, side),
                          total);
                ASSERT_EQ(Fast::GridMaskPenalty(*g.Rows, *g.Columns, side, total + 1), total);
                if (total > 0) {
                    ASSERT_GE(Fast::GridMaskPenalty(*g.Rows, *g.Columns, side, total / 2 + 1), total / 2 + 1);
                }
            }
}

// The eight trials scored at once, in vector lanes, against the cell-by-cell
// rules on the built matrices, at every level: every version (packed and one to three words
// a line), random streams and the all-light and all-dark streams, whose long
// runs and finder-like patterns sit in every lane differently.
TEST(FastPenalty, EightTrialsAtOnceEqualTheCellByCellRules) {
    const auto variants = Fast::EightTrialPenaltiesVariants();
    if (variants.empty()) GTEST_SKIP() << "this processor scores the trials one by one";
    std::mt19937 rng(8080);
    for (int32_t v = 1; v <= 40; ++v) {
        const Fast::TSymbolLayout& layout = Fast::SymbolLayout(v);
        const size_t total = static_cast<size_t>(TVersion::GetVersionForNumber(v)->GetTotalCodewords());
        for (int32_t fill : {-1, 0x00, 0xFF}) {
            if (fill >= 0 && v % 5 != 1) continue;
            TByteArray stream(total);
            for (auto& b : stream) b = static_cast<uint8_t>(fill >= 0 ? fill : static_cast<int32_t>(rng() & 0xFF));
            TBitArray bits;
            for (uint8_t b : stream) bits.AppendBits(b, 8);
            auto data = std::make_unique<Fast::TBitGrid>();
            auto dataT = std::make_unique<Fast::TBitGrid>();
            data->ClearLines(Fast::GridLines);
            uint64_t* flat = &data->Line[0][0];
            for (size_t i = 0; i < layout.Order.size(); ++i)
                if ((stream[i >> 3] >> (7 - (i & 7))) & 1)
                    flat[layout.Order[i] >> 6] |= uint64_t{1} << (layout.Order[i] & 63);
            Fast::Transpose(*data, *dataT, layout.Side);
            // Level L on every stream, the other levels' bases (laid on first use) on every fourth version.
            for (int32_t levelBits : {1, 0, 2, 3}) {
                if (levelBits != 1 && v % 4 != levelBits) continue;
                const auto expected = StepPenalties(bits, levelBits, v);
                for (auto [name, variant] : variants) {
                    std::array<int32_t, 8> penalties{};
                    variant(layout, layout.BaseLanes(levelBits, 0), layout.BaseLanes(levelBits, 1), *data, *dataT,
                            penalties.data());
                    ASSERT_EQ(penalties, expected)
                        << name << ", version " << v << ", fill " << fill << ", level bits " << levelBits;
                }
            }
        }
    }
}

// Texts on which two masks score the same lowest penalty, or the winner is
// one point below the mask before it: the fast trials with their early stops
// must choose what SelectMask chooses (the lower mask on a tie). The cases
// span the packed small symbols, direct placement and the transposed grids.
TEST(FastMaskChoice, NearTiesInTextsAgreeWithSelectMask) {
    const struct {
        uint32_t seed;
        size_t length;
        TNear kind;
        int32_t version;
    } cases[] = {
        {52, 12, TNear::Tie, 1},       {51, 12, TNear::OneBelow, 1}, {71, 25, TNear::Tie, 2},
        {42, 25, TNear::OneBelow, 2},  {164, 60, TNear::Tie, 4},     {352, 100, TNear::Tie, 5},
        {28, 190, TNear::OneBelow, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed << ", " << c.length << " letters");
        const std::u16string text = Letters(c.seed, c.length);
        auto r = ReferenceEncode(text, qrAuto);
        ASSERT_TRUE(r);
        ASSERT_EQ(r->Version, c.version);
        const auto penalties = StepPenalties(BitsOf(r->FinalCodewords), 1, r->Version);
        ASSERT_TRUE(IsNear(penalties, c.kind)) << Penalties(penalties);
        TEncoder encoder;
        TQRCode code;
        encoder.EncodeText(text, qrAuto, TErrorCorrectionLevel(1), code);
        EXPECT_EQ(code.MaskPattern(), r->Mask) << Penalties(penalties);
        ASSERT_EQ(code.Matrix()->Cells(), r->Matrix->Cells());
    }
}

// The same for chosen codeword streams (random bytes with a few bits flipped
// until the penalties meet) in the larger symbols and at other levels.
TEST(FastMaskChoice, NearTiesInChosenStreamsAgreeWithSelectMask) {
    const struct {
        int32_t version, levelBits;
        TNear kind;
        uint32_t seed;
        std::vector<int32_t> flips;
    } cases[] = {
        {7, 1, TNear::Tie, 26, {161}},           {7, 1, TNear::OneBelow, 35, {201}},
        {15, 1, TNear::Tie, 30, {2750}},         {15, 1, TNear::OneBelow, 3, {3650}},
        {33, 1, TNear::Tie, 33, {2957, 6238}},   {33, 1, TNear::OneBelow, 29, {17500, 10149}},
        {40, 1, TNear::Tie, 27, {23148, 26259}}, {40, 1, TNear::OneBelow, 3, {19589}},
        {9, 0, TNear::Tie, 25, {435}},           {9, 0, TNear::OneBelow, 25, {}},
        {22, 3, TNear::Tie, 2, {117, 5996}},     {22, 3, TNear::OneBelow, 2, {1469, 6269, 7468}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << ", level bits " << c.levelBits << ", seed "
                                        << c.seed);
        std::mt19937 rng(c.seed);
        TByteArray stream(static_cast<size_t>(TVersion::GetVersionForNumber(c.version)->GetTotalCodewords()));
        for (auto& b : stream) b = static_cast<uint8_t>(rng());
        for (int32_t bit : c.flips) stream[static_cast<size_t>(bit / 8)] ^= static_cast<uint8_t>(0x80 >> (bit % 8));
        const TBitArray bits = BitsOf(stream);
        const auto penalties = StepPenalties(bits, c.levelBits, c.version);
        ASSERT_TRUE(IsNear(penalties, c.kind)) << Penalties(penalties);

        const int32_t side = 4 * c.version + 17;
        TByteMatrix fast(side, side), scratch(side, side), reference(side, side);
        const int32_t mask = Fast::BuildBestSymbol(stream.data(), c.version, c.levelBits, fast);
        TEncoder encoder;
        EXPECT_EQ(mask, encoder.SelectMask(bits, TErrorCorrectionLevel(c.levelBits), c.version, scratch))
            << Penalties(penalties);
        TMatrixUtil builder;
        builder.BuildMatrix(bits, TErrorCorrectionLevel(c.levelBits), c.version, mask, reference);
        ASSERT_EQ(fast.Cells(), reference.Cells());
    }
}
