// The facade's grids against the step-by-step pipeline when one thread makes
// them one after another: symbols of every size in turn, so that what a large
// one leaves in the memory an encoding reuses (its stack, the facade's own
// storage) must never show in a small one made after it, nor in the quiet zone.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "encoder/EncodeToGrid.h"
#include "encoder/QRCodeError.h"
#include "encoder/QRCodeSymbol.h"
#include "reference/ReferencePipeline.h"

using namespace Varno::Common::QRCode;

namespace {

struct TCase {
    std::u16string Text;
    TQRCodeEncoding Encoding;
    int32_t Zone;
};

std::u16string RandomText(const char* alphabet, size_t length, uint32_t seed) {
    std::mt19937 rng(seed);
    const size_t n = std::strlen(alphabet);
    std::u16string text;
    for (size_t i = 0; i < length; ++i) text.push_back(static_cast<char16_t>(alphabet[rng() % n]));
    return text;
}

// Large, small and in between in turn (versions 40, 1, 22, 2, 40, 9, 1, 31,
// 5), in each mode, with zones from none to wide.
std::vector<TCase> SizesInTurn() {
    const char* lower = "abcdefghijklmnopqrstuvwxyz";
    return {
        {RandomText(lower, 2953, 1), qrUTF8NoBOM, 0},
        {u"HELLO WORLD", qrAlphanumeric, 4},
        {RandomText(lower, 1000, 2), qrISO88591, 1},
        {RandomText("0123456789", 60, 3), qrNumeric, 0},
        {RandomText("0123456789", 7089, 4), qrNumeric, 13},
        {RandomText(lower, 200, 5), qrUTF8BOM, 3},
        {u"1", qrAuto, 0},
        {RandomText("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 $%*+-./:", 2000, 6), qrAlphanumeric, 2},
        {u"https://example.com/?q=\u00e9\u4e2d", qrAuto, 7},
    };
}

// The reference symbol framed by the zone: Rows x Rows, 1 = dark.
std::vector<uint8_t> FramedReference(const TCase& c, int32_t& rows) {
    const auto reference = EncoderTests::ReferenceEncode(c.Text, c.Encoding);
    if (!reference) return {};
    const TByteMatrix& m = *reference->Matrix;
    rows = m.Width() + 2 * c.Zone;
    std::vector<uint8_t> cells(static_cast<size_t>(rows) * static_cast<size_t>(rows), 0);
    for (int32_t y = 0; y < m.Height(); ++y)
        for (int32_t x = 0; x < m.Width(); ++x)
            cells[static_cast<size_t>((y + c.Zone) * rows + x + c.Zone)] = m.Get(x, y) == 1 ? 1 : 0;
    return cells;
}

// Memory for WriteGrid with a guard behind it: what was asked for comes
// first, all 0xAA, then kGuard bytes of 0x55 that must stay as they are.
constexpr size_t kGuard = 64;
struct TGuardedCells {
    std::vector<uint8_t> Memory;
    size_t Asked = 0;
    static uint8_t* Allocate(void* context, size_t bytes) {
        auto& self = *static_cast<TGuardedCells*>(context);
        self.Asked = bytes;
        self.Memory.assign(bytes, 0xAA);
        self.Memory.insert(self.Memory.end(), kGuard, 0x55);
        return self.Memory.data();
    }
    bool GuardKept() const {
        for (size_t i = Asked; i < Memory.size(); ++i)
            if (Memory[i] != 0x55) return false;
        return Memory.size() == Asked + kGuard;
    }
    std::vector<uint8_t> Cells() const { return {Memory.begin(), Memory.begin() + static_cast<std::ptrdiff_t>(Asked)}; }
};

} // namespace

TEST(FacadeReuse, GridsOfEverySizeInTurnEqualTheStepByStepPipeline) {
    const std::vector<TCase> cases = SizesInTurn();
    std::vector<std::vector<uint8_t>> expected;
    std::vector<int32_t> sides;
    for (const TCase& c : cases) {
        int32_t rows = 0;
        expected.push_back(FramedReference(c, rows));
        ASSERT_FALSE(expected.back().empty());
        sides.push_back(rows - 2 * c.Zone);
    }
    ASSERT_EQ(sides.front(), 177);
    ASSERT_EQ(sides[1], 21);

    TQRCodeSymbol reused; // one facade object for every text
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < cases.size(); ++i) {
            const TCase& c = cases[i];
            SCOPED_TRACE(testing::Message() << "case " << i << ", side " << sides[i] << ", zone " << c.Zone);
            const auto rows = static_cast<int32_t>(c.Zone * 2 + sides[i]);

            TGuardedCells written;
            ASSERT_EQ(TQRCodeSymbol::WriteGrid(c.Text, static_cast<uint8_t>(c.Encoding), c.Zone,
                                               &TGuardedCells::Allocate, &written),
                      rows);
            EXPECT_TRUE(written.GuardKept()) << "a byte behind the grid was written";
            ASSERT_EQ(written.Cells(), expected[i]);

            reused.SetData(u""); // so that the zone and the encoding never meet the last text
            reused.SetQuietZone(c.Zone);
            reused.SetEncoding(static_cast<uint8_t>(c.Encoding));
            reused.SetData(c.Text);
            ASSERT_EQ(reused.GetRows(), rows);
            std::vector<uint8_t> shown;
            for (int32_t r = 0; r < rows; ++r)
                for (int32_t col = 0; col < rows; ++col) shown.push_back(reused.IsBlack(r, col) ? 1 : 0);
            ASSERT_EQ(shown, expected[i]);
        }
}

// A grid read off after a failed encoding that changed the zone shows the
// old symbol cut off where the new grid ends; the cut must drop the cells
// beyond it, also when they are dark, and nothing may reach past the grid.
TEST(FacadeReuse, ACutSymbolShowsNoCellBeyondTheCut) {
    const std::u16string large = RandomText("abcdefghijklmnopqrstuvwxyz", 1200, 7);
    for (int32_t zone : {1, 3, 8, 30}) {
        SCOPED_TRACE(testing::Message() << "zone " << zone);
        TQRCodeSymbol s;
        s.SetQuietZone(0);
        s.SetData(large);
        const int32_t side = s.GetRows();
        std::vector<uint8_t> symbol;
        for (int32_t r = 0; r < side; ++r)
            for (int32_t c = 0; c < side; ++c) symbol.push_back(s.IsBlack(r, c) ? 1 : 0);
        const std::u16string tooLong(2954, u'a');
        EXPECT_THROW(s.SetData(tooLong), EQRCodeError);
        EXPECT_THROW(s.SetQuietZone(zone), EQRCodeError); // zone changes, Rows stays
        ASSERT_EQ(s.GetRows(), side);
        const int32_t visible = side - 2 * zone;
        for (int32_t r = -1; r <= side; ++r)
            for (int32_t c = -1; c <= side; ++c) {
                const bool inside = r >= zone && c >= zone && r < zone + visible && c < zone + visible;
                const bool dark = inside && symbol[static_cast<size_t>((r - zone) * side + (c - zone))] != 0;
                ASSERT_EQ(s.IsBlack(r, c), dark) << r << "," << c;
            }
    }
}

// The same under opt-in options: the facade's grid and what it says of the
// symbol equal the record path's (EncodeToGrid under the options), framed,
// with large and small symbols and fixed masks in turn.
TEST(FacadeReuse, OptionGridsInTurnEqualTheRecordPath) {
    const std::u16string large = RandomText("abcdefghijklmnopqrstuvwxyz", 1200, 8);
    struct TOptionCase {
        std::u16string Text;
        TSymbolOptions Options;
        int32_t Zone;
    };
    auto options = [](int32_t level, int32_t mask, int32_t minVersion) {
        TSymbolOptions o;
        o.Level = level;
        o.Mask = mask;
        o.MinVersion = minVersion;
        return o;
    };
    const std::vector<TOptionCase> cases = {
        {large, options(kLevelM, -1, 1), 0}, {u"HELLO", options(kLevelH, 5, 1), 4}, {large, options(kLevelL, 2, 1), 1},
        {u"", options(kLevelQ, -1, 7), 3},   {u"12345", options(kLevelL, 0, 1), 0}, {large, options(kLevelL, -1, 1), 2},
    };
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < cases.size(); ++i) {
            const TOptionCase& c = cases[i];
            SCOPED_TRACE(testing::Message() << "case " << i);
            std::vector<uint8_t> cells;
            int32_t side = 0;
            TSymbolInfo expectedInfo;
            EncodeToGrid(c.Text, qrAuto, c.Options, cells, side, &expectedInfo);
            const int32_t rows = side + 2 * c.Zone;
            std::vector<uint8_t> expected(static_cast<size_t>(rows) * static_cast<size_t>(rows), 0);
            for (int32_t y = 0; y < side; ++y)
                for (int32_t x = 0; x < side; ++x)
                    expected[static_cast<size_t>((y + c.Zone) * rows + x + c.Zone)] =
                        cells[static_cast<size_t>(y * side + x)];

            TGuardedCells written;
            TSymbolInfo info;
            ASSERT_EQ(
                TQRCodeSymbol::WriteGrid(c.Text, qrAuto, c.Zone, c.Options, &info, &TGuardedCells::Allocate, &written),
                rows);
            EXPECT_TRUE(written.GuardKept()) << "a byte behind the grid was written";
            ASSERT_EQ(written.Cells(), expected);
            EXPECT_EQ(info.Version, expectedInfo.Version);
            EXPECT_EQ(info.Level, expectedInfo.Level);
            EXPECT_EQ(info.Mask, expectedInfo.Mask);
            if (c.Options.Mask >= 0) {
                EXPECT_EQ(info.Mask, c.Options.Mask);
            }
        }
}
