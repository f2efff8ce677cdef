// Damage: as many wrong codewords in every block as the level mends reads
// back, with the count of corrected codewords; one more in one block is
// BlockUncorrectable and never a text. Codewords marked unsure are erasures,
// of which twice as many are mended. Among the cases the small symbols that
// keep codewords back against misdecodes (1-L, 1-M, 1-Q, 1-H, 2-L, 3-L).

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "GridFixtures.h"

#include "decoder/grid/GridDecode.h"
#include "decoder/grid/ReedSolomonDecoder.h"
#include "encoder/ReedSolomonTables.h"

using namespace Varno::Common;
using QRDecoder::DecodeGrid;
using QRDecoder::TGridFailure;
using QRDecoder::TModuleGrid;

namespace {

struct TSymbolCase {
    int32_t Version;
    int32_t Level;
};

std::vector<TSymbolCase> Cases() {
    std::vector<TSymbolCase> cases;
    for (const int32_t version : {1, 2, 3, 5, 10, 27, 40})
        for (int32_t level = 0; level < 4; ++level) cases.push_back({version, level});
    return cases;
}

class TDamagedSymbol {
public:
    TDamagedSymbol(TSymbolCase c, uint32_t seed) : FCase(c), FRandom(seed) {
        QRCode::TSymbolOptions o;
        o.FixedVersion = c.Version;
        o.Level = c.Level;
        o.Mask = static_cast<int32_t>(seed % 8);
        FText = "DMG " + std::to_string(c.Version) + "-" + QRCode::LevelLetter(c.Level); // fits 1-H
        Grid = Testing::EncodedGrid(FText, QRCode::qrAuto, o);
        const QRCode::Detail::TVersionLevelRow& row = QRCode::Detail::VersionTable[c.Version - 1][c.Level];
        Blocks = row.Count1 + row.Count2;
        EC = row.ECCodewordsPerBlock;
        FRows = row.Data1 + EC; // the codewords of each block that Testing::StreamIndex reaches
        const int32_t p = QRDecoder::Grid::MisdecodeProtection(c.Version, c.Level);
        Budget = EC - p;
        ErasureBudget = EC - std::max(p, QRDecoder::Grid::ErasureReserve);
        FUsed.assign(static_cast<size_t>(Blocks), {});
    }
    const std::string& Text() const noexcept { return FText; }

    // Changes count further codewords of block b (never one already changed), marking them unsure when asked.
    void Damage(int32_t b, int32_t count, bool unsure) {
        std::vector<int32_t>& used = FUsed[static_cast<size_t>(b)];
        for (int32_t n = 0; n < count; ++n) {
            int32_t k;
            do k = static_cast<int32_t>(FRandom() % static_cast<uint32_t>(FRows));
            while (std::find(used.begin(), used.end(), k) != used.end());
            used.push_back(k);
            const auto xorValue = static_cast<uint8_t>(1 + FRandom() % 255);
            Testing::DamageCodeword(Grid, FCase.Version, Testing::StreamIndex(FCase.Version, FCase.Level, b, k),
                                    xorValue, unsure);
        }
    }
    int32_t RandomBlock() { return static_cast<int32_t>(FRandom() % static_cast<uint32_t>(Blocks)); }

    TModuleGrid Grid;
    int32_t Blocks = 0, EC = 0, Budget = 0, ErasureBudget = 0;

private:
    TSymbolCase FCase;
    std::mt19937 FRandom;
    std::string FText;
    int32_t FRows = 0;
    std::vector<std::vector<int32_t>> FUsed;
};

std::string Name(TSymbolCase c) { return std::to_string(c.Version) + "-" + QRCode::LevelLetter(c.Level); }

void ExpectReads(const TDamagedSymbol& s, int32_t corrected, const std::string& name) {
    const QRDecoder::TGridResult r = DecodeGrid(s.Grid);
    ASSERT_TRUE(r.Symbol) << name << " failure " << static_cast<int>(r.Failure);
    EXPECT_EQ(r.Symbol->Text, s.Text()) << name;
    EXPECT_EQ(r.Symbol->CorrectedCodewords, corrected) << name;
}

void ExpectUncorrectable(const TDamagedSymbol& s, const std::string& name) {
    const QRDecoder::TGridResult r = DecodeGrid(s.Grid);
    EXPECT_FALSE(r.Symbol) << name << " read as " << (r.Symbol ? r.Symbol->Text : "");
    EXPECT_EQ(r.Failure, TGridFailure::BlockUncorrectable) << name;
}

} // namespace

TEST(GridDamage, ErrorsUpToTheLimitOfEveryBlockAndOneMore) {
    uint32_t seed = 1;
    for (const TSymbolCase c : Cases())
        for (int32_t trial = 0; trial < 3; ++trial) {
            TDamagedSymbol s(c, seed++);
            const int32_t errors = s.Budget / 2;
            for (int32_t b = 0; b < s.Blocks; ++b) s.Damage(b, errors, false);
            ExpectReads(s, errors * s.Blocks, Name(c));
            s.Damage(s.RandomBlock(), 1, false);
            ExpectUncorrectable(s, Name(c) + " one more");
        }
}

TEST(GridDamage, ErasuresUpToTheLimitAndOneMore) {
    uint32_t seed = 100;
    for (const TSymbolCase c : Cases())
        for (int32_t trial = 0; trial < 3; ++trial) {
            TDamagedSymbol s(c, seed++);
            for (int32_t b = 0; b < s.Blocks; ++b) s.Damage(b, s.ErasureBudget, true);
            ExpectReads(s, s.ErasureBudget * s.Blocks, Name(c) + " erasures");
            TModuleGrid unmarked = s.Grid;
            unmarked.Unsure.clear();
            EXPECT_EQ(DecodeGrid(unmarked).Failure, TGridFailure::BlockUncorrectable) << Name(c) << " unmarked";
            s.Damage(s.RandomBlock(), 1, true);
            ExpectUncorrectable(s, Name(c) + " one more erasure");
        }
}

// Errors and erasures together: 2 * errors + erasures up to the limit, in every block.
TEST(GridDamage, ErrorsAndErasuresTogether) {
    uint32_t seed = 200;
    for (const TSymbolCase c : Cases()) {
        TDamagedSymbol s(c, seed++);
        const int32_t errors = s.ErasureBudget / 4, erasures = s.ErasureBudget - 2 * errors;
        for (int32_t b = 0; b < s.Blocks; ++b) {
            s.Damage(b, errors, false);
            s.Damage(b, erasures, true);
        }
        ExpectReads(s, (errors + erasures) * s.Blocks, Name(c) + " mixed");
        s.Damage(s.RandomBlock(), 1, false); // one more error costs two
        ExpectUncorrectable(s, Name(c) + " mixed, one more error");
    }
}

// Unsure marks on codewords that are right cost capacity only: more of them
// than a block can take are set aside, and its errors are mended as if unmarked.
TEST(GridDamage, MarksBeyondTheCapacityAreSetAside) {
    uint32_t seed = 300;
    for (const TSymbolCase c : Cases()) {
        TDamagedSymbol s(c, seed++);
        const int32_t errors = s.Budget / 2;
        for (int32_t b = 0; b < s.Blocks; ++b) s.Damage(b, errors, false);
        for (size_t i = 0; i < s.Grid.Dark.size(); i += 2) {
            if (s.Grid.Unsure.empty()) s.Grid.Unsure.assign(s.Grid.Dark.size(), 0);
            s.Grid.Unsure[i] = 1; // every other cell: nearly every codeword
        }
        ExpectReads(s, errors * s.Blocks, Name(c) + " marked throughout");
    }
}

// As many erasures as EC codewords fit any word: such a block is refused
// rather than "corrected" over an error that no codeword is left to see.
TEST(ReedSolomonBlock, ErasuresOfEveryCheckCodewordAreRefused) {
    uint8_t block[26];
    for (int32_t i = 0; i < 16; ++i) block[i] = static_cast<uint8_t>(7 * i + 1);
    QRCode::Fast::ComputeErrorCorrection(block, 16, 10, block + 16);
    uint8_t damaged[26];
    std::copy(block, block + 26, damaged);
    int32_t erasures[10];
    for (int32_t k = 0; k < 10; ++k) {
        erasures[k] = 2 * k;
        damaged[2 * k] ^= 0x5A;
    }
    damaged[25] ^= 1; // and one error outside them
    EXPECT_EQ(QRDecoder::Grid::CorrectBlock(damaged, 26, 10, 0, erasures, 10), -1);
    EXPECT_EQ(damaged[0], block[0] ^ 0x5A); // left as it was
    // Without that error and with the last two erasures unmarked, those two
    // count as errors: 2 * 2 + 8 is past the budget.
    damaged[25] ^= 1;
    EXPECT_EQ(QRDecoder::Grid::CorrectBlock(damaged, 26, 10, 0, erasures, 10 - QRDecoder::Grid::ErasureReserve), -1);
    // Put right by hand, the 8 marked ones are mended.
    damaged[16] ^= 0x5A;
    damaged[18] ^= 0x5A;
    EXPECT_EQ(QRDecoder::Grid::CorrectBlock(damaged, 26, 10, 0, erasures, 8), 8);
    EXPECT_TRUE(std::equal(damaged, damaged + 26, block));
}

// Blocks far past their capacity, up to every codeword changed: the
// locator's roots do not all fall on the block, or the result is no code
// word, and the block is refused, however many errors it holds.
TEST(GridDamage, FarPastTheCapacityIsRefused) {
    uint32_t seed = 400;
    for (const TSymbolCase c : Cases())
        for (const int32_t times : {2, 3, 4}) {
            TDamagedSymbol s(c, seed++);
            const int32_t rows = std::min(times * s.Budget / 2 + 1, s.EC + 1);
            for (int32_t b = 0; b < s.Blocks; ++b) s.Damage(b, rows, false);
            ExpectUncorrectable(s, Name(c) + " x" + std::to_string(times));
        }
}
