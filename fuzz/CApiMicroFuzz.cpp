// Micro QR through the C API: any values for the micro, level, mask and
// version settings, then a text. Input: encoding (1 byte), then micro, level,
// mask, minimum version, fixed version (1 signed byte each), then the text
// in UTF-8. A Micro QR grid is M1 .. M4 framed by a quiet zone of 2, with its
// finder and timing patterns and a format word that passes its BCH check and
// names the version, level and mask of the info; under "on" a failure says
// why; under "auto" no Micro QR symbol means exactly the QR one.

#include <cstring>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "SymbolFrame.h"
#include "tessera.h"

using Tessera::Fuzz::Require;
using Tessera::Fuzz::TGrid;

namespace {

struct TSetting {
    int32_t (*Set)(tessera_generator*, int32_t);
    int32_t Low, High;
};
const TSetting kSettings[] = {
    {tessera_set_micro, 0, 2},        {tessera_set_error_correction, 0, 3}, {tessera_set_mask, -1, 7},
    {tessera_set_min_version, 1, 40}, {tessera_set_fixed_version, 0, 40},
};

void RequireMicroFrame(const TGrid& grid, const tessera_symbol_info& info) {
    const int32_t side = 9 + 2 * info.version, zone = 2;
    Require(info.version >= 1 && info.version <= 4 && grid.Rows == side + 2 * zone, "M1 .. M4 in a zone of 2");
    for (int32_t k = 0; k < grid.Rows; ++k)
        for (int32_t border : {0, 1, grid.Rows - 2, grid.Rows - 1})
            Require(!grid.Dark(k, border) && !grid.Dark(border, k), "a light quiet zone");
    Tessera::Fuzz::RequireFinder(grid, zone, zone);
    for (int32_t k = 8; k < side; ++k) {
        Require(grid.Dark(zone, zone + k) == (k % 2 == 0), "the timing pattern of row 0");
        Require(grid.Dark(zone + k, zone) == (k % 2 == 0), "the timing pattern of column 0");
    }
    uint32_t word = 0;
    for (int32_t i = 0; i < 8; ++i) word |= static_cast<uint32_t>(grid.Dark(zone + i + 1, zone + 8)) << i;
    for (int32_t i = 8; i < 15; ++i) word |= static_cast<uint32_t>(grid.Dark(zone + 8, zone + 15 - i)) << i;
    word ^= 0x4445;
    uint32_t remainder = word;
    for (int32_t bit = 14; bit >= 10; --bit)
        if (remainder >> bit & 1) remainder ^= 0x537u << (bit - 10);
    Require(remainder == 0, "a format word that passes its BCH check");
    const int32_t number = static_cast<int32_t>(word >> 12);
    static const int32_t versions[8] = {1, 2, 2, 3, 3, 4, 4, 4}, levels[8] = {0, 0, 1, 0, 1, 0, 1, 2};
    Require(versions[number] == info.version && levels[number] == info.level, "the format names version and level");
    Require(static_cast<int32_t>(word >> 10 & 3) == info.mask, "the format names the mask");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tessera::Fuzz::TFuzzInput input(data, size);
    const int32_t encoding = input.TakeByte();
    int32_t value[5] = {0, 0, -1, 1, 0};
    tessera_generator* generator = tessera_generator_new();
    Require(generator != nullptr, "a generator");
    tessera_set_encoding(generator, encoding);
    for (int32_t i = 0; i < 5; ++i) {
        const int32_t asked = static_cast<int8_t>(input.TakeByte());
        const bool inRange = asked >= kSettings[i].Low && asked <= kSettings[i].High;
        Require(kSettings[i].Set(generator, asked) == (inRange ? TESSERA_OK : TESSERA_E_INVALIDARG), "the range");
        if (inRange) value[i] = asked;
    }
    const std::string_view text = input.RestText();
    tessera_set_data_utf8(generator, text.data(), text.size());

    TGrid grid;
    uint8_t* cells = nullptr;
    const int32_t made = tessera_get_matrix(generator, &grid.Rows, &grid.Columns, &cells);
    grid.Cells = cells;
    tessera_symbol_info info{};
    Require(tessera_get_symbol_info(generator, &info) == made, "the info is made exactly when the grid is");
    if (made == TESSERA_OK && grid.Rows > 0 && info.micro) {
        Require(value[0] != TESSERA_MICRO_OFF, "Micro QR only when asked for");
        RequireMicroFrame(grid, info);
        Require(value[2] < 0 || info.mask == value[2], "the mask set");
        Require(value[4] == 0 ? info.version >= value[3] : info.version == value[4], "the versions set");
    } else if (made != TESSERA_OK && value[0] == TESSERA_MICRO_ON) {
        Require(std::strstr(tessera_error_description(), "Micro QR") != nullptr, "a failure under on says why");
    } else if (value[0] == TESSERA_MICRO_AUTO) {
        // No Micro QR symbol: the QR one of the same settings, or the same failure.
        tessera_set_micro(generator, TESSERA_MICRO_OFF);
        int32_t rows = 0, columns = 0;
        uint8_t* qr = nullptr;
        Require(tessera_get_matrix(generator, &rows, &columns, &qr) == made, "auto fails as QR does");
        Require(rows == grid.Rows && (rows == 0 || std::memcmp(qr, cells, static_cast<size_t>(rows * rows)) == 0),
                "auto without Micro QR is the QR symbol");
        tessera_free(qr);
    }
    tessera_free(cells);
    tessera_generator_free(generator);
    return 0;
}
