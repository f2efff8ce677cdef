// One generator used for many grids: after each failure (a text that fits no
// symbol, invalid UTF-8) and between symbols of very different sizes, every
// grid is the one a new generator makes of the same settings.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CApiTestSupport.h"
#include "tessera.h"

using CApiTest::TGenerator;

namespace {

struct TGrid {
    int32_t Result = -1;
    int32_t Rows = -1;
    std::vector<uint8_t> Cells;
    bool operator==(const TGrid&) const = default;
};

TGrid MatrixOf(tessera_generator* g) {
    TGrid grid;
    int32_t columns = -1;
    uint8_t* cells = nullptr;
    grid.Result = tessera_get_matrix(g, &grid.Rows, &columns, &cells);
    if (grid.Result == TESSERA_OK) {
        EXPECT_EQ(columns, grid.Rows);
        if (cells) grid.Cells.assign(cells, cells + static_cast<size_t>(grid.Rows) * static_cast<size_t>(columns));
    }
    tessera_free(cells);
    return grid;
}

struct TSettings {
    std::string Text;
    int32_t Encoding;
    int32_t QuietZone;
};

TGrid FreshMatrix(const TSettings& s) {
    TGenerator g;
    EXPECT_EQ(tessera_set_encoding(g, s.Encoding), TESSERA_OK);
    EXPECT_EQ(tessera_set_quiet_zone(g, s.QuietZone), TESSERA_OK);
    EXPECT_EQ(tessera_set_data_utf8(g, s.Text.data(), s.Text.size()), TESSERA_OK);
    return MatrixOf(g);
}

} // namespace

TEST(CApiReuse, EveryGridOfOneGeneratorIsANewGeneratorsAfterFailuresAndOtherSizes) {
    const TSettings tooLong{std::string(7090, '7'), TESSERA_ENCODING_NUMERIC, 4};
    const std::vector<TSettings> turns = {
        {std::string(7089, '7'), TESSERA_ENCODING_NUMERIC, 0}, // version 40
        {"HELLO WORLD", TESSERA_ENCODING_ALPHANUMERIC, 4},     // version 1
        {std::string(1500, 'q'), TESSERA_ENCODING_UTF8, 2},
        {"", TESSERA_ENCODING_UTF8, 4}, // no modules at all
        {"\xC3\xA9t\xC3\xA9", TESSERA_ENCODING_AUTO, 9},
        {"", TESSERA_ENCODING_AUTO, 0}, // the empty text's version 1 symbol
        {std::string(2953, 'z'), TESSERA_ENCODING_ISO_8859_1, 1},
        {"1", TESSERA_ENCODING_AUTO, 100},
    };
    std::vector<TGrid> fresh;
    for (const TSettings& s : turns) fresh.push_back(FreshMatrix(s));
    ASSERT_EQ(fresh[0].Rows, 177);
    ASSERT_EQ(fresh[1].Rows, 29);
    ASSERT_EQ(fresh[3].Rows, 0);

    TGenerator g;
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < turns.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", settings " << i);
            // A failure first: a text that fits no symbol, then invalid UTF-8, which keeps that text.
            ASSERT_EQ(tessera_set_encoding(g, tooLong.Encoding), TESSERA_OK);
            ASSERT_EQ(tessera_set_data_utf8(g, tooLong.Text.data(), tooLong.Text.size()), TESSERA_OK);
            EXPECT_EQ(MatrixOf(g).Result, TESSERA_E_UNEXPECTED);
            EXPECT_EQ(tessera_set_data_utf8(g, "\xFF", 1), TESSERA_E_INVALIDARG);
            EXPECT_EQ(MatrixOf(g).Result, TESSERA_E_UNEXPECTED);

            const TSettings& s = turns[i];
            ASSERT_EQ(tessera_set_encoding(g, s.Encoding), TESSERA_OK);
            ASSERT_EQ(tessera_set_quiet_zone(g, s.QuietZone), TESSERA_OK);
            ASSERT_EQ(tessera_set_data_utf8(g, s.Text.data(), s.Text.size()), TESSERA_OK);
            EXPECT_EQ(MatrixOf(g), fresh[i]);
            EXPECT_EQ(MatrixOf(g), fresh[i]); // and again, from what the first call left
        }
}
