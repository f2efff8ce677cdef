// Matrix construction, data placement, masks and the mask penalty, down to
// the complete HELLO WORLD symbol.

#include <gtest/gtest.h>

#include <cstring>

#include "ReferencePipeline.h"
#include "encoder/reference/MaskUtil.h"
#include "encoder/reference/MatrixUtil.h"
#include "tests/support/HelloWorldSymbol.h"

using namespace Varno::Common::QRCode;
using EncoderTests::MatrixText;
using EncoderTests::ReferenceEncode;

namespace {

// Symbols are built in layers: function patterns first, then format and version information, then
// the data bits with a mask applied. A cell that reads -1 is still free, and the tests use this to
// tell data cells from fixed ones. Placement errors do not stop a build but set a flag on the
// TMatrixUtil, so the tests read it afterwards. The penalty rules are tried on tiny matrices
// first, then the codewords of ReferenceEncode are built under all eight masks to check the mask
// choice against EncodeText. All symbols here use this one level.
const TErrorCorrectionLevel L(1);

// The first bit becomes the most significant, matching how the 15 and 18 bit words are usually
// written. More than 32 bits would lose the front ones.
uint32_t WordValue(const TBitArray& a) {
    uint32_t v = 0;
    for (int32_t i = 0; i < a.GetSize(); ++i) v = (v << 1) | (a.Get(i) ? 1 : 0);
    return v;
}

// Returns a symbol with everything but data: 21 cells a side at version 1, 177 at version 40.
// Clearing with 255 marks the cells as free, and Get returns -1 for them. The format cells hold
// the word for mask 0, so they count as taken but differ from those of other masks. The caller
// passes the builder in to be able to read its error flag.
TByteMatrix FunctionMatrix(int32_t version, TMatrixUtil& builder) {
    const int32_t side = 4 * version + 17;
    TByteMatrix m(side, side);
    m.Clear(255);
    builder.PlaceFunctionPatterns(version, m);
    builder.PlaceFormatInformation(L, 0, m);
    builder.PlaceVersionInformation(version, m);
    return m;
}

} // namespace

TEST(MatrixUtil, FormatAndVersionWords) {
    TMatrixUtil builder;
    // The five bits for level and mask are followed by ten check bits, and the result is XORed
    // with 0x5412. For mask 0 the data is 01000, or 0x2000 once shifted; its remainder modulo
    // 0x537 is 0x3D6, and 0x23D6 ^ 0x5412 = 0x77C4.
    struct F {
        int32_t mask;
        uint32_t word;
    } formats[] = {{0, 0x77C4}, {7, 0x6976}};
    for (auto f : formats) {
        TBitArray w;
        builder.FormatInformationBits(L, f.mask, w);
        EXPECT_EQ(w.GetSize(), 15);
        EXPECT_EQ(WordValue(w), f.word) << "mask " << f.mask;
    }
    // The version number fills the top six bits and twelve check bits follow: 7 << 12 is 0x7000,
    // and the check bits 0xC94 make 0x07C94.
    struct V {
        int32_t version;
        uint32_t word;
    } versions[] = {{7, 0x07C94}, {40, 0x28C69}};
    for (auto v : versions) {
        TBitArray w;
        builder.VersionInformationBits(v.version, w);
        EXPECT_EQ(w.GetSize(), 18);
        EXPECT_EQ(WordValue(w), v.word) << "version " << v.version;
    }
    // The length is the position of the highest set bit counted from 1, with 0 for zero. 0x537 has
    // 11 bits, which makes it the divisor for ten check bits.
    EXPECT_EQ(TMatrixUtil::BitLength(0), 0);
    EXPECT_EQ(TMatrixUtil::BitLength(1), 1);
    EXPECT_EQ(TMatrixUtil::BitLength(0x537), 11);
    EXPECT_FALSE(builder.MatrixUtilError());

    // Bit 0 of 0x77C4 (0) at (8, 0) and (W - 1, 8); bit 14 (1) at (0, 8) and (8, H - 1).
    TByteMatrix m(21, 21);
    // Nothing but the format word is placed here, so a cell it does not use must still read -1.
    m.Clear(255);
    builder.PlaceFormatInformation(L, 0, m);
    EXPECT_EQ(m.Get(8, 0), 0);
    EXPECT_EQ(m.Get(20, 8), 0);
    EXPECT_EQ(m.Get(0, 8), 1);
    EXPECT_EQ(m.Get(8, 20), 1);
    EXPECT_EQ(m.Get(8, 13), -1); // the dark module's cell is not part of the format word
}

// The cells left for data: 8 x total codewords plus the remainder bits.
TEST(MatrixUtil, FreeCellsOfEveryVersion) {
    for (int32_t v = 1; v <= 40; ++v) {
        TMatrixUtil builder;
        TByteMatrix m = FunctionMatrix(v, builder);
        EXPECT_FALSE(builder.MatrixUtilError()) << "version " << v;
        // A pattern that is missing, shifted or placed twice over other cells changes this count,
        // so one number checks the layout of a whole version.
        int32_t free = 0;
        for (int32_t y = 0; y < m.Height(); ++y)
            for (int32_t x = 0; x < m.Width(); ++x) free += m.Get(x, y) == -1;
        // The cells left when the free area is no multiple of 8. Version 2 has 359 free cells: 44
        // codewords take 352 and 7 remain.
        const int32_t remainder = v >= 2 && v <= 6                               ? 7
                                  : (v >= 14 && v <= 20) || (v >= 28 && v <= 34) ? 3
                                  : v >= 21 && v <= 27                           ? 4
                                                                                 : 0;
        EXPECT_EQ(free, 8 * TVersion::GetVersionForNumber(v)->GetTotalCodewords() + remainder) << "version " << v;
        // Two literal counts keep the test from resting on the codeword table alone.
        if (v == 1) {
            EXPECT_EQ(free, 208);
        }
        if (v == 2) {
            EXPECT_EQ(free, 359);
        }
    }
}

TEST(MatrixUtil, FunctionPatterns) {
    // With n centre coordinates there are n * n positions, less the three that fall on finders:
    // version 7 has 3 * 3 - 3 = 6 and version 40 has 7 * 7 - 3 = 46. Version 1 has no coordinates
    // at all.
    struct Case {
        int32_t version;
        int32_t alignments;
    } cases[] = {{1, 0}, {2, 1}, {7, 6}, {14, 13}, {40, 46}};
    for (auto c : cases) {
        TMatrixUtil builder;
        TByteMatrix m = FunctionMatrix(c.version, builder);
        const int32_t side = m.Width();
        auto centres = TVersion::GetVersionForNumber(c.version)->GetAlignmentPatternCenters();
        int32_t found = 0;
        for (int32_t y : centres)
            for (int32_t x : centres) {
                const bool inFinder = (x == 6 && y == 6) || (x == 6 && y == side - 7) || (y == 6 && x == side - 7);
                if (inFinder) continue;
                // Samples the dark centre, the light ring and the dark outer ring. Patterns
                // centred on row or column 6 cross the timing lines and must still be complete,
                // which for version 7 includes (22, 6).
                const bool pattern = m.Get(x, y) == 1 && m.Get(x - 1, y) == 0 && m.Get(x + 1, y - 1) == 0 &&
                                     m.Get(x - 2, y - 2) == 1 && m.Get(x + 2, y + 2) == 1 && m.Get(x, y + 2) == 1;
                found += pattern;
            }
        EXPECT_EQ(found, c.alignments) << "version " << c.version;
        // Timing patterns run from 8 to side - 9, dark at the even positions, except where an alignment pattern lies.
        EXPECT_EQ(m.Get(8, 6), 1);
        EXPECT_EQ(m.Get(9, 6), 0);
        // side is odd, so side - 9 is even and the last timing cell is dark in every version.
        EXPECT_EQ(m.Get(6, side - 9), 1);
        EXPECT_EQ(m.Get(8, side - 8), 1); // the dark module
        for (int32_t r = 0; r < 7; ++r)   // the three finders' first rows and the separators
            for (int32_t k = 0; k < 7; ++k) {
                // A finder is three nested squares: a dark border, a light ring inside it and a
                // dark 3 x 3 core.
                const int32_t expected = (r == 0 || r == 6 || k == 0 || k == 6)   ? 1
                                         : (r == 1 || r == 5 || k == 1 || k == 5) ? 0
                                                                                  : 1;
                ASSERT_EQ(m.Get(k, r), expected);
                ASSERT_EQ(m.Get(side - 7 + k, r), expected);
                ASSERT_EQ(m.Get(k, side - 7 + r), expected);
            }
        for (int32_t i = 0; i < 8; ++i) {
            EXPECT_EQ(m.Get(i, 7), 0);
            EXPECT_EQ(m.Get(side - 8 + i, 7), 0);
            EXPECT_EQ(m.Get(i, side - 8), 0);
        }
    }
    TMatrixUtil v2;
    TByteMatrix m2 = FunctionMatrix(2, v2);
    // Version 2 has its one alignment pattern around (18, 18): dark centre, light neighbour, and
    // (16, 16) as the dark outer corner.
    EXPECT_EQ(m2.Get(18, 18), 1);
    EXPECT_EQ(m2.Get(17, 18), 0);
    EXPECT_EQ(m2.Get(16, 16), 1);
    TMatrixUtil v1;
    TByteMatrix m1 = FunctionMatrix(1, v1);
    for (int32_t i = 8; i <= 12; ++i) {
        EXPECT_EQ(m1.Get(i, 6), (i + 1) % 2);
        EXPECT_EQ(m1.Get(6, i), (i + 1) % 2);
    }
}

TEST(MatrixUtil, PatternOnAnOccupiedCellSetsTheErrorFlag) {
    TMatrixUtil builder;
    TByteMatrix m(21, 21);
    m.Clear(255);
    // (3, 3) is the centre of the top left finder, so placing that pattern meets a cell that is no
    // longer free.
    m.SetInteger(3, 3, 0);
    builder.PlaceFunctionPatterns(1, m);
    EXPECT_TRUE(builder.MatrixUtilError());
    TMatrixUtil shortData;
    TByteMatrix m2(21, 21);
    TBitArray lots;
    // 30 bytes are 240 bits, but version 1 has only 208 free cells.
    for (int32_t i = 0; i < 30; ++i) lots.AppendBits(0xAB, 8); // more than version 1 holds
    shortData.BuildMatrix(lots, L, 1, 0, m2);
    EXPECT_TRUE(shortData.MatrixUtilError());
}

TEST(MaskUtil, TheEightConditions) {
    // The pairs are column, then row, and the cases tell them apart: mask 1 looks at the row
    // alone, so (5, 2) is inverted while the swapped pair would not be, and mask 2 looks at the
    // column alone. Mask 7 at (1, 3) gives (4 % 2 + 3 % 3) % 2 = 0 and inverts; at (1, 1) it gives
    // (0 + 1) % 2 = 1 and does not. Numbers outside 0 to 7 invert nothing.
    struct Case {
        int32_t mask, x, y;
        bool inverted;
    } cases[] = {
        {0, 0, 0, true},  {0, 1, 0, false}, {1, 5, 2, true},  {1, 0, 1, false}, {2, 3, 1, true},   {2, 4, 1, false},
        {3, 1, 2, true},  {3, 1, 1, false}, {4, 2, 1, true},  {4, 3, 0, false}, {4, 0, 2, false},  {5, 6, 1, true},
        {5, 2, 1, false}, {5, 0, 7, true},  {6, 2, 2, false}, {6, 1, 1, true},  {7, 0, 0, true},   {7, 1, 0, false},
        {7, 2, 2, false}, {7, 1, 1, false}, {7, 1, 3, true},  {8, 0, 0, false}, {-1, 0, 0, false},
    };
    for (auto c : cases)
        EXPECT_EQ(TMaskUtil::GetDataMaskBit(c.mask, c.x, c.y), c.inverted)
            << c.mask << " (" << c.x << "," << c.y << ")";
}

// The zigzag: first pair (20, 19) upwards from the bottom right, column 6 never holds data.
TEST(DataPlacement, OrderColumnSixAndRemainderCells) {
    TMatrixUtil builder;
    TByteMatrix m = FunctionMatrix(1, builder);
    TBitArray first; // 1, 0, 0, ...: only the first data cell becomes dark
    first.AppendBit(true);
    for (int32_t i = 1; i < 208; ++i) first.AppendBit(false);
    // Mask -1 stores the bits as they are, so the single 1 marks the cell where the zigzag starts.
    builder.PlaceDataBits(first, -1, m);
    EXPECT_FALSE(builder.MatrixUtilError());
    EXPECT_EQ(m.Get(20, 20), 1);
    EXPECT_EQ(m.Get(19, 20), 0);

    // Version 2: the 7 remainder cells get 0 before masking, so mask 0 makes them dark where X + Y is even.
    TMatrixUtil b2;
    // This copy stays without data and serves as the map of the cells that data and remainder bits
    // may use in the built symbol.
    TByteMatrix free2 = FunctionMatrix(2, b2);
    TBitArray zeros;
    // 44 bytes are 352 bits for 359 free cells, so the stream ends before the last 7.
    for (int32_t i = 0; i < 44; ++i) zeros.AppendBits(0, 8);
    TByteMatrix built(25, 25);
    b2.BuildMatrix(zeros, L, 2, 0, built);
    EXPECT_FALSE(b2.MatrixUtilError());
    for (int32_t y = 0; y < 25; ++y)
        for (int32_t x = 0; x < 25; ++x)
            if (free2.Get(x, y) == -1) {
                ASSERT_EQ(built.Get(x, y), (x + y) % 2 == 0 ? 1 : 0) << x << "," << y;
            }
    // The vertical timing line fills column 6 from finder to finder, so the column pairs have to
    // step over it.
    for (int32_t y = 0; y < 25; ++y) EXPECT_NE(free2.Get(6, y), -1) << "row " << y;
}

TEST(MaskPenalty, RulesOnSmallFixtures) {
    // A run of n equal cells scores 3 + (n - 5) from five cells on, whatever their colour: 21
    // light cells give 19, exactly five give 3 and four give nothing. A new matrix is light. The
    // second argument picks the direction; down the columns, this one-row matrix has runs of
    // length 1.
    TByteMatrix light(21, 1);
    EXPECT_EQ(TEncoder::RunPenalty(light, true), 19);
    TByteMatrix five(9, 1);
    for (int32_t x = 0; x < 9; ++x) five.SetBoolean(x, 0, x >= 2 && x <= 6);
    EXPECT_EQ(TEncoder::RunPenalty(five, true), 3);
    TByteMatrix four(9, 1);
    for (int32_t x = 0; x < 9; ++x) four.SetBoolean(x, 0, x % 8 == 0 || (x >= 2 && x <= 5));
    EXPECT_EQ(TEncoder::RunPenalty(four, true), 0);
    EXPECT_EQ(TEncoder::RunPenalty(light, false), 0);

    // 2 x 2 blocks may overlap: a plain 3 x 3 area contains four, at 3 points each.
    TByteMatrix block(3, 3);
    EXPECT_EQ(TEncoder::BlockPenalty(block), 12);

    auto row = [](const char* cells) {
        const int32_t n = static_cast<int32_t>(std::strlen(cells));
        TByteMatrix m(n, 1);
        for (int32_t x = 0; x < n; ++x) m.SetBoolean(x, 0, cells[x] == '1');
        return m;
    };
    // The pattern 1011101 scores 40 when four light cells lie before or after it inside the
    // matrix. Three light cells followed by the edge or by a dark cell are too few, so cells
    // beyond the edge do not count as light. Light cells on both sides still score once, not 80.
    TByteMatrix before = row("0000101110100");
    EXPECT_EQ(TEncoder::FinderLikePenalty(before), 40);
    TByteMatrix shortAfter = row("1011101000");
    EXPECT_EQ(TEncoder::FinderLikePenalty(shortAfter), 0);
    TByteMatrix inside = row("1011101000011");
    EXPECT_EQ(TEncoder::FinderLikePenalty(inside), 40);
    TByteMatrix edge = row("10111010001");
    EXPECT_EQ(TEncoder::FinderLikePenalty(edge), 0);
    TByteMatrix both = row("000010111010000");
    EXPECT_EQ(TEncoder::FinderLikePenalty(both), 40);

    // Rule 4: 1 point below 25 % and above 75 % dark, 0 at exactly 25 %, 50 % and 75 %.
    struct B {
        int32_t dark;
        int32_t penalty;
    } balance[] = {{24, 1}, {25, 0}, {50, 0}, {75, 0}, {76, 1}, {0, 1}, {100, 1}};
    for (auto b : balance) {
        // With 100 cells the number of dark cells is also the percentage.
        TByteMatrix m(10, 10);
        for (int32_t i = 0; i < b.dark; ++i) m.SetBoolean(i % 10, i / 10, true);
        EXPECT_EQ(TEncoder::BalancePenalty(m), b.penalty) << b.dark << " % dark";
    }
}

// Among texts with a fixed pattern, find symbols where two masks share the
// lowest penalty: the lower mask must win, in SelectMask and in EncodeText.
TEST(MaskChoice, TiesGoToTheLowerMask) {
    int32_t ties = 0;
    for (int32_t i = 0; i < 400 && ties < 3; ++i) {
        // The index is spread over three characters, so each of the 400 texts is different: 27
        // gives "TB1A". The search ends after three ties.
        const char16_t chars[] = {u'T', static_cast<char16_t>(u'A' + i % 26), static_cast<char16_t>(u'0' + i / 26 % 10),
                                  static_cast<char16_t>(u'A' + i / 260)};
        const std::u16string text(chars, 4);
        auto r = ReferenceEncode(text, qrAuto);
        ASSERT_TRUE(r);
        TBitArray stream;
        for (uint8_t b : r->FinalCodewords) stream.AppendBits(b, 8);
        const int32_t side = 4 * r->Version + 17;
        // One matrix serves all eight builds, which relies on BuildMatrix clearing what the
        // previous mask left.
        TByteMatrix m(side, side);
        int32_t penalties[8];
        for (int32_t mask = 0; mask < 8; ++mask) {
            TMatrixUtil builder;
            builder.BuildMatrix(stream, L, r->Version, mask, m);
            penalties[mask] = TEncoder::MaskPenalty(m);
        }
        int32_t low = 0;
        // The strict comparison keeps the earlier mask on equal penalties, which is the rule the
        // encoder must follow.
        for (int32_t mask = 1; mask < 8; ++mask)
            if (penalties[mask] < penalties[low]) low = mask;
        // The lowest mask counts itself, so a tie starts at 2.
        int32_t sharing = 0;
        for (int32_t mask = 0; mask < 8; ++mask) sharing += penalties[mask] == penalties[low];
        if (sharing < 2) continue;
        ++ties;
        EXPECT_EQ(r->Mask, low);
        TEncoder encoder;
        TQRCode code;
        encoder.EncodeText(text, qrAuto, L, code);
        EXPECT_EQ(code.MaskPattern(), low);
    }
    // Without a tie the checks in the loop would never run and the test would pass without proving
    // anything.
    EXPECT_GT(ties, 0) << "no tie among the sample texts";
}

TEST(HelloWorld, PenaltiesMaskAndFullMatrix) {
    auto r = ReferenceEncode(u"HELLO WORLD", qrAuto);
    ASSERT_TRUE(r);
    TBitArray stream;
    for (uint8_t b : r->FinalCodewords) stream.AppendBits(b, 8);
    const int32_t expected[8] = {349, 454, 363, 391, 391, 538, 413, 310};
    TByteMatrix m(21, 21);
    for (int32_t mask = 0; mask < 8; ++mask) {
        TMatrixUtil builder;
        builder.BuildMatrix(stream, L, 1, mask, m);
        EXPECT_EQ(TEncoder::MaskPenalty(m), expected[mask]) << "mask " << mask;
    }
    // m holds mask 7 now.
    EXPECT_EQ(TEncoder::RunPenalty(m, true) + TEncoder::RunPenalty(m, false), 168);
    EXPECT_EQ(TEncoder::BlockPenalty(m), 102);
    EXPECT_EQ(TEncoder::FinderLikePenalty(m), 40);
    EXPECT_EQ(TEncoder::BalancePenalty(m), 0);
    EXPECT_EQ(r->Mask, 7);

    std::string expectedText;
    for (const char* row : TesseraTest::kHelloWorldRows) {
        // MatrixText ends each row with a line break, the last one included, so the expected text
        // must too.
        expectedText += row;
        expectedText += '\n';
    }
    EXPECT_EQ(MatrixText(*r->Matrix), expectedText);

    TEncoder encoder;
    TQRCode code;
    encoder.EncodeText(u"HELLO WORLD", qrAuto, L, code);
    ASSERT_NE(code.Matrix(), nullptr);
    EXPECT_EQ(MatrixText(*code.Matrix()), expectedText);
    EXPECT_EQ(code.MaskPattern(), 7);
    EXPECT_EQ(code.Version(), 1);
    EXPECT_EQ(code.Mode(), qmAlphanumeric);
    ASSERT_NE(code.ECLevel(), nullptr);
    EXPECT_EQ(code.ECLevel()->Bits(), 1);
    // These four fields hold -1 even after EncodeText succeeds; the symbol's size has to be read
    // from its matrix.
    EXPECT_EQ(code.NumDataBytes(), -1);
    EXPECT_EQ(code.NumTotalBytes(), -1);
    EXPECT_EQ(code.NumRSBlocks(), -1);
    EXPECT_EQ(code.MatrixWidth(), -1);
    EXPECT_FALSE(code.QRCodeError());
}

TEST(MatrixUtil, OnlyFormatAndDataDifferBetweenMasks) {
    auto r = ReferenceEncode(std::u16string(60, u'k'), qrAuto); // version 4
    ASSERT_TRUE(r);
    TBitArray stream;
    for (uint8_t b : r->FinalCodewords) stream.AppendBits(b, 8);
    const int32_t side = 4 * r->Version + 17;
    TMatrixUtil layout;
    // Built without data, this shows which cells are fixed; its format word belongs to mask 0 and
    // is left out of the comparison below.
    TByteMatrix function = FunctionMatrix(r->Version, layout);
    TByteMatrix m0(side, side), m(side, side);
    TMatrixUtil b0;
    b0.BuildMatrix(stream, L, r->Version, 0, m0);
    for (int32_t mask = 1; mask < 8; ++mask) {
        TMatrixUtil builder;
        builder.BuildMatrix(stream, L, r->Version, mask, m);
        for (int32_t y = 0; y < side; ++y)
            for (int32_t x = 0; x < side; ++x) {
                // Every cell must be filled after a build; a remaining -1 would mean that data
                // placement skipped it.
                ASSERT_TRUE(m.Get(x, y) == 0 || m.Get(x, y) == 1);
                // The second part of column 8 starts at side - 7 because (8, side - 8) is the dark
                // module, which must not change with the mask. The two timing cells in row and
                // column 8 fall under this exemption as well.
                const bool format = (x == 8 && (y <= 8 || y >= side - 7)) || (y == 8 && (x <= 8 || x >= side - 8));
                const bool functionCell = function.Get(x, y) != -1 && !format;
                if (functionCell) {
                    ASSERT_EQ(m.Get(x, y), m0.Get(x, y)) << x << "," << y;
                }
            }
    }
}
