// GetMatrix: the module grid of the generator's settings.

#include <gtest/gtest.h>

#include "generator/QCodeGenerator.h"
#include "tests/support/HelloWorldSymbol.h"

using QRCodeGenerator::TModuleGrid;
using QRCodeGenerator::TQCodeGenerator;

namespace {

// Everything except the text stays at its default, so the grids built from this have encoding 0
// and a quiet zone of 4.
TQCodeGenerator WithData(const std::u16string& data) {
    TQCodeGenerator generator;
    generator.SetData(data);
    return generator;
}

// A cell is inside when it lies at least zone cells from all four edges: with 29 rows and zone 4,
// that is rows 4 to 24. With zone 0 every cell is inside and the result is true without any cell
// being tested.
bool QuietZoneIsLight(const TModuleGrid& grid, int32_t zone) {
    for (int32_t r = 0; r < grid.Rows; ++r)
        for (int32_t c = 0; c < grid.Columns; ++c) {
            const bool inside = r >= zone && c >= zone && r < grid.Rows - zone && c < grid.Columns - zone;
            if (!inside && grid.IsBlack(r, c)) return false;
        }
    return true;
}

} // namespace

TEST(GeneratorMatrix, NewObjectHasTheDefaultsAndEncodesTheEmptyText) {
    const TQCodeGenerator generator;
    EXPECT_EQ(generator.GetColor(), 0);
    EXPECT_EQ(generator.GetBackgroundColor(), 0x00FFFFFF);
    EXPECT_EQ(generator.GetSize(), 200);
    EXPECT_EQ(generator.GetQuietZone(), 4);
    EXPECT_EQ(generator.GetEncoding(), 0u);
    EXPECT_TRUE(generator.GetData().empty());
    const TModuleGrid grid = generator.GetMatrix();
    // 21 modules of the smallest symbol plus 4 light ones on either side.
    EXPECT_EQ(grid.Rows, 29);
    EXPECT_EQ(grid.Columns, 29);
    EXPECT_TRUE(grid.IsBlack(4, 4)); // finder corner
    EXPECT_TRUE(QuietZoneIsLight(grid, 4));
}

TEST(GeneratorMatrix, Utf8WithEmptyTextAndDefaultQuietZoneEncodesNothing) {
    TQCodeGenerator generator;
    generator.SetEncoding(4);
    const TModuleGrid grid = generator.GetMatrix();
    EXPECT_EQ(grid.Rows, 0);
    EXPECT_EQ(grid.Columns, 0);
    EXPECT_TRUE(grid.Cells.empty());
    // Any other quiet zone does encode the empty text.
    generator.SetQuietZone(0);
    // The bare side of the smallest symbol, with no quiet zone added.
    EXPECT_EQ(generator.GetMatrix().Rows, 21);
}

TEST(GeneratorMatrix, HelloWorldReproducesTheKnownSymbolInsideTheQuietZone) {
    const TModuleGrid grid = WithData(u"HELLO WORLD").GetMatrix();
    ASSERT_EQ(grid.Rows, 29);
    ASSERT_EQ(grid.Columns, 29);
    for (int32_t i = 0; i < 29; ++i)
        for (int32_t j = 0; j < 29; ++j) {
            const bool inside = i >= 4 && j >= 4 && i <= 24 && j <= 24;
            // The test of inside comes first and short-circuits, so the table of 21 by 21 is never
            // indexed out of range.
            const bool expected = inside && TesseraTest::kHelloWorldRows[i - 4][j - 4] == 'X';
            ASSERT_EQ(grid.IsBlack(i, j), expected) << "row " << i << " column " << j;
        }
}

TEST(GeneratorMatrix, QuietZoneSettings) {
    const TModuleGrid standard = WithData(u"HELLO WORLD").GetMatrix();
    struct TCase {
        int32_t QuietZone;
        // Values from 0 to 100 are used as given: 100 yields 21 + 2 * 100 = 221. Those outside,
        // such as -3, 101 and 150, yield the 29 of the default zone of 4.
        int32_t Side;
    } const cases[] = {{0, 21}, {1, 23}, {100, 221}, {150, 29}, {-3, 29}, {101, 29}};
    for (const TCase& c : cases) {
        TQCodeGenerator generator = WithData(u"HELLO WORLD");
        generator.SetQuietZone(c.QuietZone);
        EXPECT_EQ(generator.GetQuietZone(), c.QuietZone); // stored unchecked
        const TModuleGrid grid = generator.GetMatrix();
        EXPECT_EQ(grid.Rows, c.Side) << "quiet zone " << c.QuietZone;
        EXPECT_EQ(grid.Columns, c.Side);
        // Worked back from the expected side, so that it is the zone in effect and not the one
        // set: for -3 it is (29 - 21) / 2 = 4.
        const int32_t zone = (c.Side - 21) / 2;
        EXPECT_TRUE(QuietZoneIsLight(grid, zone));
        for (int32_t i = 0; i < 21; ++i)
            for (int32_t j = 0; j < 21; ++j)
                ASSERT_EQ(grid.IsBlack(i + zone, j + zone), standard.IsBlack(i + 4, j + 4)) << c.QuietZone;
    }
    TQCodeGenerator bare = WithData(u"HELLO WORLD");
    bare.SetQuietZone(0);
    EXPECT_TRUE(bare.GetMatrix().IsBlack(0, 0));
}

TEST(GeneratorMatrix, OnlyTheLowEightBitsOfTheEncodingCount) {
    TQCodeGenerator generator = WithData(u"HELLO WORLD");
    const TModuleGrid automatic = generator.GetMatrix(); // alphanumeric
    generator.SetEncoding(4);
    const TModuleGrid utf8 = generator.GetMatrix(); // byte mode
    // 260 is 256 + 4, so its low eight bits select the same encoding as 4. The getter still
    // returns the full 260, since the value is cut down only when the text is encoded.
    generator.SetEncoding(260);
    EXPECT_EQ(generator.GetEncoding(), 260u);
    const TModuleGrid wrapped = generator.GetMatrix();
    EXPECT_EQ(wrapped.Cells, utf8.Cells);
    // Without this the equality above would prove little: it shows that the encoding really does
    // change the grid for this text.
    EXPECT_NE(wrapped.Cells, automatic.Cells);
}

TEST(GeneratorMatrix, PictureSettingsDoNotChangeTheGrid) {
    TQCodeGenerator generator = WithData(u"HELLO WORLD");
    const TModuleGrid before = generator.GetMatrix();
    generator.SetSize(1000);
    generator.SetColor(0x0000FF);
    generator.SetBackgroundColor(0x123456);
    // Size and colours matter only when a picture is drawn, so the cells must stay identical.
    EXPECT_EQ(generator.GetMatrix().Cells, before.Cells);
}

TEST(GeneratorMatrix, TextsThatFitOnlyTheirOwnEncodingSucceed) {
    // 3,000 digits: numeric mode holds 7,089, bytes only 2,953. The encoding
    // is given to the symbol before the text, so the text is never tried as UTF-8.
    TQCodeGenerator generator = WithData(std::u16string(3000, u'7'));
    // Set after the text, yet nothing is encoded until GetMatrix is called, so the order of the
    // setters does not matter.
    generator.SetEncoding(1);
    const TModuleGrid grid = generator.GetMatrix();
    EXPECT_GT(grid.Rows, 100);
    // A symbol of version v has 17 + 4v modules a side, and the quiet zone adds 8, so what remains
    // must be divisible by 4.
    EXPECT_EQ((grid.Rows - 8 - 17) % 4, 0); // a real version side plus the quiet zone
}

TEST(GeneratorMatrix, TextTooLongFailsAndTheObjectStaysUsable) {
    TQCodeGenerator generator = WithData(std::u16string(7090, u'1')); // one digit beyond version 40-L
    generator.SetSize(321);
    EXPECT_THROW(generator.GetMatrix(), Varno::Common::Exception);
    EXPECT_EQ(generator.GetData().size(), 7090u); // settings unchanged
    EXPECT_EQ(generator.GetSize(), 321);
    generator.SetData(std::u16string(7089, u'1'));
    const TModuleGrid largest = generator.GetMatrix();
    // Version 40 has 17 + 4 * 40 = 177 modules a side; 8 more for the quiet zone make 185.
    EXPECT_EQ(largest.Rows, 177 + 8);
    generator.SetData(u"HELLO WORLD");
    // Going from the largest symbol back to the smallest shows that no dimension of the earlier
    // grid is carried over.
    EXPECT_EQ(generator.GetMatrix().Rows, 29);
}
