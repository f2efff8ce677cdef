// The encoder's fast path (encoder/) against the step-by-step classes:
// mode choice against SelectMode, the cached layouts against TMatrixUtil,
// bit-parallel penalties against the cell-by-cell rules, and EncodeText
// against the step-by-step pipeline, over random inputs with fixed seeds.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

#include "tests/encoder/reference/ReferencePipeline.h"
#include "encoder/BitGridPenalty.h"
#include "encoder/EightTrials.h"
#include "encoder/FunctionPatterns.h"
#include "encoder/ModeChoice.h"
#include "encoder/SymbolBuilder.h"
#include "encoder/SymbolLayout.h"
#include "foundation/core/Exception.h"

using namespace Varno::Common::QRCode;
using EncoderTests::ReferenceEncode;

namespace {

// The same cells twice: Columns holds the transposed matrix, so that code which scans along lines
// can score columns as if they were rows.
struct TGrids {
    std::unique_ptr<Fast::TBitGrid> Rows = std::make_unique<Fast::TBitGrid>();
    std::unique_ptr<Fast::TBitGrid> Columns = std::make_unique<Fast::TBitGrid>();
};

TGrids GridsOf(const TByteMatrix& m) {
    TGrids g;
    // The loop below writes dark cells only, so the light ones depend on this clearing.
    g.Rows->ClearLines(Fast::GridLines);
    g.Columns->ClearLines(Fast::GridLines);
    for (int32_t y = 0; y < m.Height(); ++y)
        for (int32_t x = 0; x < m.Width(); ++x)
            if (m.Get(x, y) == 1) {
                // Both grids must receive every dark cell, the second with its coordinates
                // swapped; otherwise row and column penalties would describe different symbols.
                g.Rows->Set(x, y);
                g.Columns->Set(y, x);
            }
    return g;
}

// Random cells of a given darkness, with planted finder-like sequences and long runs.
TByteMatrix RandomMatrix(int32_t side, double darkness, std::mt19937& rng) {
    // The steps overwrite each other in order: noise first, then the planted patterns, then the
    // runs, so a later run can erase part of a pattern.
    TByteMatrix m(side, side);
    std::bernoulli_distribution dark(darkness);
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) m.SetBoolean(x, y, dark(rng));
    // Four light cells followed by dark and light in the ratio 1:1:3:1:1, the sequence that the
    // finder-like rule penalizes. Read backwards it has the light cells at the other end.
    static const uint8_t pattern[11] = {0, 0, 0, 0, 1, 0, 1, 1, 1, 0, 1};
    const int32_t plants = side / 4;
    // Sides below 11 cannot hold the pattern. The check also keeps side - 10 at 1 or more, so the
    // remainder below never divides by zero or by a wrapped negative number.
    for (int32_t i = 0; i < plants && side >= 11; ++i) {
        const int32_t line = static_cast<int32_t>(rng() % static_cast<uint32_t>(side));
        // The start lies in 0 to side - 11, so the last planted cell, start + 10, is at most side
        // - 1. With side 11 the start can only be 0.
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
    // Runs are horizontal and begin at column 0, with a length from 1 to the full side. They reach
    // the edge of a line, where a run has to be closed without a following cell of the other
    // colour.
    for (int32_t i = 0; i < plants; ++i) { // runs
        const int32_t y = static_cast<int32_t>(rng() % static_cast<uint32_t>(side));
        const int32_t len = 1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(side));
        const bool v = rng() % 2 == 0;
        for (int32_t x = 0; x < len; ++x) m.SetBoolean(x, y, v);
    }
    return m;
}

// The kind limits the characters: digits, the 45 alphanumeric ones, units below 256, or a mix with
// surrogates. In the mix a step may add two units, and single surrogates can land next to each
// other and happen to form a valid pair.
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
            if (r < 5)
                t.push_back(static_cast<char16_t>(0x20 + rng() % 0x5F));
            else if (r < 8)
                t.push_back(static_cast<char16_t>(0x100 + rng() % 0xD700));
            else if (r < 9) {
                // The high half comes from 0xD800 to 0xDBFF and the low half from 0xDC00 to
                // 0xDFFF, in this order, which makes one valid character of two units.
                t.push_back(static_cast<char16_t>(0xD800 + rng() % 0x400));
                t.push_back(static_cast<char16_t>(0xDC00 + rng() % 0x400));
            } else
                t.push_back(static_cast<char16_t>(0xD800 + rng() % 0x800)); // lone surrogate
        }
        }
    }
    return t;
}

// The eight penalties that the step-by-step rules give a final codeword stream.
std::array<int32_t, 8> StepPenalties(const TBitArray& bits, int32_t levelBits, int32_t version) {
    // The index is the mask number. Each mask gets a newly built matrix and its full penalty
    // without any limit, which makes these values the yardstick for code that stops early.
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

// min_element returns the first of equal values, which matches the rule that the lower mask wins a
// tie. For OneBelow, penalties starting 310, 305, 304 with nothing lower later qualify: the lowest
// is 304 and the best before it is 305. When mask 0 is the lowest there is nothing before it, and
// the answer is false.
bool IsNear(const std::array<int32_t, 8>& p, TNear kind) {
    const auto lowest = std::min_element(p.begin(), p.end());
    if (kind == TNear::Tie) return std::count(p.begin(), p.end(), *lowest) >= 2;
    return lowest != p.begin() && *std::min_element(p.begin(), lowest) == *lowest + 1;
}

// Used as the failure message, so that a wrong choice of mask can be judged against all eight
// scores.
std::string Penalties(const std::array<int32_t, 8>& p) {
    std::string s;
    for (int32_t v : p) s += " " + std::to_string(v);
    return s;
}

// The near-tie cases name their texts by seed and length alone. Changing the generator, the
// alphabet or the number of draws per letter gives other texts and makes those cases void.
std::u16string Letters(uint32_t seed, size_t length) {
    std::mt19937 rng(seed);
    std::u16string t;
    for (size_t i = 0; i < length; ++i) t.push_back(static_cast<char16_t>(u'a' + rng() % 26));
    return t;
}

// Turns a byte stream into the bit array that the step-by-step classes take; the fast code reads
// the same stream as bytes.
TBitArray BitsOf(const TByteArray& bytes) {
    TBitArray bits;
    for (uint8_t b : bytes) bits.AppendBits(b, 8);
    return bits;
}

} // namespace

TEST(FastModeChoice, EqualsSelectMode) {
    // The texts sit at the borders between character classes: the alphanumeric symbols, lower
    // case, 0x7F, 0xFF and 0x100, a pair and a lone surrogate. The NUL text is built with a count
    // because a string made from a literal would end at the NUL. The last text has its deciding
    // character after 3000 digits, so a scan that gives up early shows.
    const std::u16string texts[] = {
        u"",
        u"0",
        u"0123456789",
        u"A",
        u"HELLO WORLD",
        u"AC-42",
        u"12AB",
        u" $%*+-./:",
        u"hello",
        u"Ab",
        u"a0",
        u"_",
        u"\u007F",
        u"\u00E9",
        u"\u00FF",
        u"\u0100",
        u"Ab\u20AC",
        u"9\u20AC",
        u"\U0001F600",
        u"A\xD800",
        u"0123x",
        u"ABC\u00E9",
        std::u16string(1, u'\0'),
        std::u16string(3000, u'7') + u"a",
    };
    // The last three values have no name in the enumeration and check that both sides treat
    // unknown encodings alike.
    const int32_t encodings[] = {qrAuto, qrNumeric, qrAlphanumeric, qrISO88591, qrUTF8NoBOM, qrUTF8BOM, 6, 200, 255};
    for (const std::u16string& text : texts)
        for (int32_t e : encodings) {
            // Each side works on its own copy of the encoding, and the copies are compared after
            // the calls, so a change made to the argument counts as part of the answer.
            TQRCodeEncoding step = static_cast<TQRCodeEncoding>(e), fast = static_cast<TQRCodeEncoding>(e);
            const TMode expected = TEncoder().SelectMode(text, step);
            EXPECT_EQ(Fast::ChooseMode(text, fast), expected) << "encoding " << e << ", " << text.size() << " units";
            EXPECT_EQ(fast, step) << "encoding " << e << ", " << text.size() << " units";
        }
}

// For every version and mask, the layout's trial with all data bits 0 (rows and
// columns) equals BuildMatrix of an all-zero stream: function patterns, version
// information, level L's format word and the mask over the data cells.
TEST(FastLayout, EveryVersionAndMaskMatchesTheMatrixBuilder) {
    const TErrorCorrectionLevel level(1);
    for (int32_t v = 1; v <= 40; ++v) {
        const Fast::TSymbolLayout& layout = Fast::SymbolLayout(v);
        // Each version adds 4 cells to the side, from 21 at version 1 to 177 at version 40.
        const int32_t side = 4 * v + 17;
        ASSERT_EQ(layout.Side, side);
        TBitArray zeros;
        for (int32_t i = 0; i < TVersion::GetVersionForNumber(v)->GetTotalCodewords(); ++i) zeros.AppendBits(0, 8);
        // Order has one entry for each codeword bit and none for remainder cells. Version 2 has 44
        // codewords, so 352 entries, although 359 of its cells lie outside the function patterns.
        ASSERT_EQ(static_cast<int32_t>(layout.Order.size()), zeros.GetSize());
        for (int32_t mask = 0; mask < 8; ++mask) {
            TByteMatrix reference(side, side);
            TMatrixUtil builder;
            builder.BuildMatrix(zeros, level, v, mask, reference);
            ASSERT_FALSE(builder.MatrixUtilError());
            for (int32_t y = 0; y < side; ++y)
                for (int32_t x = 0; x < side; ++x) {
                    const bool dark = reference.Get(x, y) == 1;
                    // Lines are stored in 64-bit words with the lowest bit first: x = 70 is bit 6
                    // of word 1.
                    ASSERT_EQ(((layout.BaseWord(mask, 0, y, x / 64) >> (x % 64)) & 1) != 0, dark)
                        << "version " << v << " mask " << mask << " cell (" << x << ", " << y << ")";
                    // The second argument 1 selects the transposed copy, where x names the line
                    // and y the bit. It is checked separately because columns are scored from it.
                    ASSERT_EQ(((layout.BaseWord(mask, 1, x, y / 64) >> (y % 64)) & 1) != 0, dark)
                        << "version " << v << " mask " << mask << " transposed cell (" << x << ", " << y << ")";
                }
        }
    }
}

TEST(FastLayout, FormatAndVersionWordsEqualTheMatrixBuilders) {
    // The first bit of the array becomes the highest bit of the number: 1, 0, 1 gives 5.
    auto value = [](const TBitArray& a) {
        uint32_t w = 0;
        for (int32_t i = 0; i < a.GetSize(); ++i) w = (w << 1) | (a.Get(i) ? 1u : 0u);
        return w;
    };
    TMatrixUtil builder;
    // The level takes two bits and the mask three, so these loops cover all 32 format words.
    for (int32_t levelBits = 0; levelBits < 4; ++levelBits)
        for (int32_t mask = 0; mask < 8; ++mask) {
            TBitArray word;
            builder.FormatInformationBits(TErrorCorrectionLevel(levelBits), mask, word);
            // The computed word and the one FormatWord returns are both held against the builder,
            // so neither can drift from the other unnoticed.
            EXPECT_EQ(Fast::ComputeFormatWord(levelBits, mask), value(word)) << levelBits << "/" << mask;
            EXPECT_EQ(Fast::FormatWord(levelBits, mask), value(word)) << levelBits << "/" << mask;
        }
    // Symbols below version 7 carry no version information.
    for (int32_t v = 7; v <= 40; ++v) {
        TBitArray word;
        builder.VersionInformationBits(v, word);
        EXPECT_EQ(Fast::ComputeVersionWord(v), value(word)) << "version " << v;
    }
    EXPECT_FALSE(builder.MatrixUtilError());
}

TEST(FastPenalty, EqualsTheCellByCellRules) {
    std::mt19937 rng(424242);
    // Many of these are not symbol sizes. 63 to 65 and 127 to 129 lie around the borders of 64-bit
    // words, 1 has no 2 x 2 block and 2 has exactly one, and 11 is the shortest line that can hold
    // the finder-like pattern.
    const int32_t sides[] = {1, 2, 7, 11, 12, 21, 22, 25, 26, 27, 28, 57, 63, 64, 65, 101, 127, 128, 129, 177};
    // The uneven shares give long runs, many blocks of one colour and a large balance penalty,
    // which an even mix rarely does.
    const double darkness[] = {0.5, 0.2, 0.8, 0.03};
    for (int32_t side : sides)
        for (double d : darkness)
            for (int32_t round = 0; round < 2; ++round) {
                SCOPED_TRACE(testing::Message() << "side " << side << ", darkness " << d << ", round " << round);
                TByteMatrix m = RandomMatrix(side, d, rng);
                const TGrids g = GridsOf(m);
                // The flag selects the direction: true scores the rows and false the columns,
                // which the grid code gets from the transposed copy.
                ASSERT_EQ(Fast::GridRunPenalty(*g.Rows, side), TEncoder::RunPenalty(m, true));
                ASSERT_EQ(Fast::GridRunPenalty(*g.Columns, side), TEncoder::RunPenalty(m, false));
                ASSERT_EQ(Fast::GridBlockPenalty(*g.Rows, side), TEncoder::BlockPenalty(m));
                // The reference scores both directions in one call, the grid function one
                // direction per call, hence the sum.
                ASSERT_EQ(Fast::GridFinderLikePenalty(*g.Rows, side) + Fast::GridFinderLikePenalty(*g.Columns, side),
                          TEncoder::FinderLikePenalty(m));
                ASSERT_EQ(Fast::GridBalancePenalty(*g.Rows, side), TEncoder::BalancePenalty(m));
                const int32_t total = TEncoder::MaskPenalty(m);
                // The last argument is a limit at which scoring may stop. The largest int32_t
                // switches that off, so the result must be the exact total.
                ASSERT_EQ(Fast::GridMaskPenalty(*g.Rows, *g.Columns, side, 2147483647), total);
                for (auto [name, variant] : Fast::GridMaskPenaltyVariants()) {
                    ASSERT_EQ(variant(*g.Rows, *g.Columns, side, 2147483647), total) << name;
                    // A limit one above the total is the tightest that may not cut anything: the
                    // answer must still be exact, as it would be for a mask that wins by one
                    // point.
                    ASSERT_EQ(variant(*g.Rows, *g.Columns, side, total + 1), total) << name;
                }
                int32_t dark = 0;
                // This call also reports the number of dark cells, so it has to come before the
                // balance is computed from that number.
                const int32_t rowsPart = Fast::GridRowsPenalty(*g.Rows, side, 2147483647, dark);
                ASSERT_EQ(rowsPart + Fast::GridColumnsPenalty(*g.Columns, side, 2147483647) +
                              Fast::BalanceFromDark(dark, side),
                          total);
                ASSERT_EQ(Fast::GridMaskPenalty(*g.Rows, *g.Columns, side, total + 1), total);
                // Here the limit is at or below the total, for example 51 for a total of 100. The
                // result may then be a partial sum, but must reach the limit so that a caller
                // rejects the mask. With a total of 0 the limit would be 1, which is never
                // reached, so that case is left out.
                if (total > 0) {
                    ASSERT_GE(Fast::GridMaskPenalty(*g.Rows, *g.Columns, side, total / 2 + 1), total / 2 + 1);
                }
            }
}

// The eight trials scored at once, in vector lanes, against the cell-by-cell
// rules on the built matrices: every version (packed and one to three words
// a line), random streams and the all-light and all-dark streams, whose long
// runs and finder-like patterns sit in every lane differently.
TEST(FastPenalty, EightTrialsAtOnceEqualTheCellByCellRules) {
    // An empty list means there is no vector variant to run here, and the test is skipped rather
    // than passed.
    const auto variants = Fast::EightTrialPenaltiesVariants();
    if (variants.empty()) GTEST_SKIP() << "this processor scores the trials one by one";
    std::mt19937 rng(8080);
    for (int32_t v = 1; v <= 40; ++v) {
        const Fast::TSymbolLayout& layout = Fast::SymbolLayout(v);
        const size_t total = static_cast<size_t>(TVersion::GetVersionForNumber(v)->GetTotalCodewords());
        for (int32_t fill : {-1, 0x00, 0xFF}) {
            // The random stream runs for every version, the all-light and all-dark ones just for
            // versions 1, 6, 11 and so on up to 36.
            if (fill >= 0 && v % 5 != 1) continue;
            TByteArray stream(total);
            for (auto& b : stream) b = static_cast<uint8_t>(fill >= 0 ? fill : static_cast<int32_t>(rng() & 0xFF));
            TBitArray bits;
            for (uint8_t b : stream) bits.AppendBits(b, 8);
            auto data = std::make_unique<Fast::TBitGrid>();
            auto dataT = std::make_unique<Fast::TBitGrid>();
            data->ClearLines(Fast::GridLines);
            // Entries of Order are bit positions counted through the whole grid, so the grid is
            // addressed as one flat run of words. Entry 200 is bit 8 of word 3.
            uint64_t* flat = &data->Line[0][0];
            // Stream bits are taken from the top of each byte: bit 10 is in byte 1, shifted down
            // by 5. Only data cells are set here; function patterns and the mask come from the
            // layout inside each variant.
            for (size_t i = 0; i < layout.Order.size(); ++i)
                if ((stream[i >> 3] >> (7 - (i & 7))) & 1)
                    flat[layout.Order[i] >> 6] |= uint64_t{1} << (layout.Order[i] & 63);
            // Must follow the placement of all data bits, since dataT gets its cells from this
            // call alone.
            Fast::Transpose(*data, *dataT, layout.Side);
            const auto expected = StepPenalties(bits, 1, v);
            for (auto [name, variant] : variants) {
                // Each variant fills all eight penalties in mask order. They are compared exactly,
                // so a swapped lane fails even when the lowest value is right.
                std::array<int32_t, 8> penalties{};
                variant(layout, *data, *dataT, penalties.data());
                ASSERT_EQ(penalties, expected) << name << ", version " << v << ", fill " << fill;
            }
        }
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
        // Writes the finished symbol into the matrix and returns the mask it chose. The stream has
        // to hold all codewords of the version, error correction included.
        const int32_t mask = Fast::BuildBestSymbol(stream.data(), v, 1, fast);
        ASSERT_GE(mask, 0);
        ASSERT_LT(mask, 8);
        TMatrixUtil builder;
        // Rebuilding with the returned mask shows that the symbol is correct for that mask, but
        // not that the mask is the best one; the comparison with SelectMask covers that.
        builder.BuildMatrix(bits, level, v, mask, reference);
        ASSERT_EQ(fast.Cells(), reference.Cells()) << "version " << v << " mask " << mask;
        // Level bits other than L's 01 take the general composition of a trial.
        for (int32_t levelBits : {0, 2, 3}) {
            // Spreads the other levels over the versions: level bits 0 run at 9, 18, 27 and 36,
            // level bits 2 at 2, 11, 20, 29 and 38, and level bits 3 at 3, 12, 21, 30 and 39.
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
        // At level L the choice of mask is compared for versions 1, 2, 3, 13, 26, 39 and 40. The
        // cells are compared for every version above.
        if (v <= 3 || v % 13 == 0 || v == 40) {
            TEncoder encoder;
            TByteMatrix scratch(side, side);
            EXPECT_EQ(encoder.SelectMask(bits, level, v, scratch), mask) << "version " << v;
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
        // The version is fixed in the table because it decides which of the fast code's paths a
        // case exercises. If the text moved to another version, the case would no longer cover its
        // path.
        ASSERT_EQ(r->Version, c.version);
        const auto penalties = StepPenalties(BitsOf(r->FinalCodewords), 1, r->Version);
        // Checks the premise before the result. If the letters, the codewords or the penalty rules
        // change, the scores may no longer be close, and the case fails here instead of passing
        // without testing a near tie.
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
    // The flips are bit positions in the stream, and an empty list means that the random bytes
    // already give the wanted relation. Seed and flips belong together: neither can be changed
    // without a new search.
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
        // Positions count from the highest bit of each byte: 161 flips bit 0x40 of byte 20. This
        // must come after the random fill and before BitsOf, so that both sides see the same
        // stream.
        for (int32_t bit : c.flips) stream[static_cast<size_t>(bit / 8)] ^= static_cast<uint8_t>(0x80 >> (bit % 8));
        const TBitArray bits = BitsOf(stream);
        const auto penalties = StepPenalties(bits, c.levelBits, c.version);
        // Confirms that the flipped stream still gives the tie or the one-point gap before the two
        // choices are compared.
        ASSERT_TRUE(IsNear(penalties, c.kind)) << Penalties(penalties);

        const int32_t side = 4 * c.version + 17;
        TByteMatrix fast(side, side), scratch(side, side), reference(side, side);
        const int32_t mask = Fast::BuildBestSymbol(stream.data(), c.version, c.levelBits, fast);
        TEncoder encoder;
        // A difference here does not end the test, so the cells are still checked below against
        // the mask that the fast code chose.
        EXPECT_EQ(mask, encoder.SelectMask(bits, TErrorCorrectionLevel(c.levelBits), c.version, scratch))
            << Penalties(penalties);
        TMatrixUtil builder;
        builder.BuildMatrix(bits, TErrorCorrectionLevel(c.levelBits), c.version, mask, reference);
        ASSERT_EQ(fast.Cells(), reference.Cells());
    }
}

// EncodeText against the step-by-step pipeline: mode, version, mask and
// every cell, for random texts under every input encoding, across versions.
TEST(FastEncodeText, EqualsTheStepByStepPipeline) {
    // All kinds and texts come from this one sequence, so a change to the tables below or to the
    // draws in RandomText alters every case after it.
    std::mt19937 rng(31337);
    const TQRCodeEncoding encodings[] = {
        qrAuto, qrNumeric, qrAlphanumeric, qrISO88591, qrUTF8NoBOM, qrUTF8BOM, static_cast<TQRCodeEncoding>(9)};
    const size_t lengths[] = {0, 1, 5, 17, 40, 90, 200, 420, 800, 1500};
    int32_t compared = 0;
    for (size_t length : lengths)
        for (TQRCodeEncoding encoding : encodings) {
            // The kind is chosen without regard to the encoding, so the cases include texts that
            // do not suit the requested mode.
            const int32_t kind = static_cast<int32_t>(rng() % 4);
            const std::u16string text = RandomText(rng, kind, length);
            SCOPED_TRACE(testing::Message()
                         << "length " << length << ", kind " << kind << ", encoding " << int(encoding));
            auto r = ReferenceEncode(text, encoding);
            TEncoder encoder;
            TQRCode code;
            // No reference result means the text cannot be encoded that way, and the fast path has
            // to refuse it too instead of returning a symbol.
            if (!r) {
                EXPECT_THROW(encoder.EncodeText(text, encoding, TErrorCorrectionLevel(1), code),
                             Varno::Common::Exception);
                continue;
            }
            encoder.EncodeText(text, encoding, TErrorCorrectionLevel(1), code);
            ASSERT_NE(code.Matrix(), nullptr);
            // Reached only for texts that both sides encode; it confirms that the reference itself
            // finished without an error before its values are relied on.
            EXPECT_FALSE(r->EncoderError);
            EXPECT_EQ(code.Mode(), r->Mode);
            EXPECT_EQ(code.Version(), r->Version);
            EXPECT_EQ(code.MaskPattern(), r->Mask);
            ASSERT_EQ(code.Matrix()->Cells(), r->Matrix->Cells());
            ++compared;
        }
    // Two large symbols, one in each of the modes that reach version 40 with the fewest characters.
    for (auto [kind, length] : {std::pair{0, size_t{7000}}, std::pair{2, size_t{2900}}}) {
        // At level L version 40 holds 7089 digits or 2953 bytes, so both lengths fit closely. The
        // 2900 units fit only while the automatic choice stores each in one byte: as UTF-8 about
        // half of them would take two.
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
    // At most 70 random cases and the 2 large ones can count. More than 50 must have compared real
    // symbols, or matching refusals could hide that little was tested.
    EXPECT_GT(compared, 50);
}
