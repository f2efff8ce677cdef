// Structured append through the C API: the part setting's range and default,
// the list equal to the parts the generator gives one by one (grid, symbol
// info, the saved picture), zbar joining the list's grids, and the refusals
// that leave the list untouched and the generator usable.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CApiTestSupport.h"
#include "QrDecode.h"
#include "tessera.h"

using CApiTest::Matrix;
using CApiTest::TGenerator;

namespace {

struct TList {
    tessera_symbol_list* L = nullptr;
    ~TList() { tessera_free_symbol_list(L); }
};

void SetText(tessera_generator* g, const std::string& text) {
    ASSERT_EQ(tessera_set_data_utf8(g, text.data(), text.size()), TESSERA_OK);
}

} // namespace

TEST(CApiStructuredAppend, PartSettingRangeAndDefault) {
    TGenerator g;
    int32_t count = 7, index = 7;
    ASSERT_EQ(tessera_get_structured_append_part(g, &count, &index), TESSERA_OK);
    EXPECT_EQ(count, TESSERA_STRUCTURED_APPEND_OFF);
    EXPECT_EQ(index, 0);
    struct TCase {
        int32_t Count, Index;
        bool Accepted;
    };
    const TCase cases[] = {{-1, 0, true},  {0, 0, true},   {0, 15, true}, {2, 1, true},   {16, 15, true}, {1, 0, false},
                           {17, 0, false}, {-2, 0, false}, {3, 3, false}, {0, 16, false}, {2, -1, false}};
    for (const TCase& c : cases) {
        ASSERT_EQ(tessera_set_structured_append_part(g, 5, 4), TESSERA_OK);
        EXPECT_EQ(tessera_set_structured_append_part(g, c.Count, c.Index),
                  c.Accepted ? TESSERA_OK : TESSERA_E_INVALIDARG)
            << c.Count << ", " << c.Index;
        ASSERT_EQ(tessera_get_structured_append_part(g, &count, &index), TESSERA_OK);
        EXPECT_EQ(count, c.Accepted ? c.Count : 5);
        EXPECT_EQ(index, c.Accepted ? c.Index : 4);
        if (!c.Accepted) {
            EXPECT_NE(std::string(tessera_error_description()).find("out of range"), std::string::npos);
        }
    }
    EXPECT_EQ(tessera_get_structured_append_part(g, nullptr, &index), TESSERA_E_POINTER);
    EXPECT_EQ(tessera_get_structured_append_part(nullptr, &count, &index), TESSERA_E_POINTER);
    EXPECT_EQ(tessera_set_structured_append_part(nullptr, 2, 0), TESSERA_E_POINTER);
    // Turned off again, the grid is the default one.
    TGenerator fresh;
    SetText(g, "back to one symbol");
    SetText(fresh, "back to one symbol");
    ASSERT_EQ(tessera_set_structured_append_part(g, -1, 0), TESSERA_OK);
    EXPECT_EQ(Matrix(g), Matrix(fresh));
}

// The list is what the generator gives part by part, under the other
// settings (level, quiet zone), and zbar joins its grids into the text.
TEST(CApiStructuredAppend, ListEqualsThePartsAndReadsBackAsTheText) {
    TGenerator g;
    const std::string text = "Structured append through the C API, in four symbols of one version.";
    SetText(g, text);
    ASSERT_EQ(tessera_set_error_correction(g, TESSERA_LEVEL_Q), TESSERA_OK);
    ASSERT_EQ(tessera_set_quiet_zone(g, 2), TESSERA_OK);
    TList list;
    ASSERT_EQ(tessera_get_structured_append(g, 4, &list.L), TESSERA_OK) << tessera_error_description();
    ASSERT_EQ(list.L->count, 4);
    const int32_t side = list.L->symbols[0].rows;
    std::vector<uint8_t> grey;
    const int32_t width = 4 * side * 3, height = side * 3;
    grey.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 255);
    for (int32_t i = 0; i < 4; ++i) {
        const tessera_symbol& s = list.L->symbols[i];
        EXPECT_EQ(s.rows, side);
        EXPECT_EQ(s.columns, side);
        EXPECT_EQ(s.info.level, TESSERA_LEVEL_Q);
        EXPECT_EQ(s.info.version, list.L->symbols[0].info.version);
        ASSERT_EQ(tessera_set_structured_append_part(g, 4, i), TESSERA_OK);
        const std::vector<uint8_t> part = Matrix(g);
        EXPECT_EQ(std::vector<uint8_t>(s.cells, s.cells + static_cast<size_t>(side) * static_cast<size_t>(side)), part)
            << "part " << i;
        tessera_symbol_info info{};
        ASSERT_EQ(tessera_get_symbol_info(g, &info), TESSERA_OK);
        EXPECT_EQ(info.mask, s.info.mask);
        EXPECT_EQ(info.version, s.info.version);
        for (int32_t y = 0; y < 3 * side; ++y)
            for (int32_t x = 0; x < 3 * side; ++x)
                if (s.cells[(y / 3) * side + x / 3]) grey[static_cast<size_t>(y * width + i * 3 * side + x)] = 0;
    }
    const auto found = Testing::DecodeQr(width, height, grey);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front(), text);
    // Count 0: the fewest symbols of the fixed version.
    ASSERT_EQ(tessera_set_fixed_version(g, 2), TESSERA_OK);
    TList fewest;
    ASSERT_EQ(tessera_get_structured_append(g, 0, &fewest.L), TESSERA_OK) << tessera_error_description();
    // Version 2 at Q: 22 data codewords, 18 bytes of text after the 32 bits of headers and count: 70 bytes take 4.
    EXPECT_EQ(fewest.L->count, 4);
    EXPECT_EQ(fewest.L->symbols[2].info.version, 2);
}

TEST(CApiStructuredAppend, RefusalsLeaveTheListAndTheGenerator) {
    TGenerator g;
    SetText(g, "abc");
    tessera_symbol_list* untouched = reinterpret_cast<tessera_symbol_list*>(&g);
    tessera_symbol_list* list = untouched;
    EXPECT_EQ(tessera_get_structured_append(g, 4, &list), TESSERA_E_UNEXPECTED);
    EXPECT_EQ(std::string(tessera_error_description()),
              "The text is too short to be divided into 4 symbols: it has 3 bytes.");
    EXPECT_EQ(list, untouched);
    EXPECT_EQ(tessera_get_structured_append(g, 1, &list), TESSERA_E_INVALIDARG);
    EXPECT_EQ(tessera_get_structured_append(g, 17, &list), TESSERA_E_INVALIDARG);
    EXPECT_EQ(tessera_get_structured_append(g, 2, nullptr), TESSERA_E_POINTER);
    EXPECT_EQ(list, untouched);
    // No data: an empty text in UTF-8 (the empty grid of every call), or no digit under numeric.
    TGenerator empty;
    ASSERT_EQ(tessera_set_encoding(empty, TESSERA_ENCODING_UTF8), TESSERA_OK);
    for (const char* text : {"", "no digits"}) {
        SetText(empty, text);
        if (*text) {
            ASSERT_EQ(tessera_set_encoding(empty, TESSERA_ENCODING_NUMERIC), TESSERA_OK);
        }
        EXPECT_EQ(tessera_get_structured_append(empty, 0, &list), TESSERA_E_UNEXPECTED) << text;
        EXPECT_EQ(std::string(tessera_error_description()),
                  "Structured append needs data: the text gives none to divide.");
        EXPECT_EQ(list, untouched);
    }
    // The part setting's index beyond the fewest symbols fails the operation, not the setter.
    ASSERT_EQ(tessera_set_structured_append_part(g, 0, 5), TESSERA_OK);
    int32_t rows = 0, columns = 0;
    uint8_t* cells = nullptr;
    EXPECT_EQ(tessera_get_matrix(g, &rows, &columns, &cells), TESSERA_E_UNEXPECTED);
    EXPECT_EQ(std::string(tessera_error_description()),
              "The text is divided over 1 symbols: there is no part 5 (parts count from 0).");
    EXPECT_EQ(tessera_save_png_file(g, (testing::TempDir() + "no-part.png").c_str()), TESSERA_E_UNEXPECTED);
    ASSERT_EQ(tessera_set_structured_append_part(g, 0, 0), TESSERA_OK);
    EXPECT_EQ(tessera_get_matrix(g, &rows, &columns, &cells), TESSERA_OK);
    tessera_free(cells);
    tessera_free_symbol_list(nullptr);
}
