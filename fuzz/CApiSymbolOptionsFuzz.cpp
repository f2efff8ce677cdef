// The C API's extensions: any values for the seven settings, then a text and
// the grid. Input: encoding (1 byte), then level, boost, minimum version,
// fixed version, mask, segments and ECI (1 signed byte each, so values out of
// range come too), then the text in UTF-8. A value in range is taken and one
// outside is refused with E_INVALIDARG, the setting kept; a grid is a QR
// symbol's frame whose info keeps every setting (the fixed version, the
// minimum, the mask, the level or a higher one under boost, one segment
// unless optimal), and optimal segments never need a larger version.

#include <cstring>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "SymbolFrame.h"
#include "tessera.h"

using Tessera::Fuzz::Require;
using Tessera::Fuzz::RequireSymbolFrame;
using Tessera::Fuzz::TGrid;

namespace {

struct TSetting {
    int32_t (*Set)(tessera_generator*, int32_t);
    int32_t Low, High, Default;
};

const TSetting kSettings[] = {
    {tessera_set_error_correction, 0, 3, 0},
    {tessera_set_boost_error, 0, 1, 0},
    {tessera_set_min_version, 1, 40, 1},
    {tessera_set_fixed_version, 0, 40, 0},
    {tessera_set_mask, -1, 7, -1},
    {tessera_set_segments, 0, 1, 0},
    {tessera_set_eci, 0, 1, 0},
};
enum { kLevel, kBoost, kMin, kFixed, kMask, kSegments, kEci };

// The symbol's version, 0 for an empty grid, -1 when it cannot be made.
int32_t VersionOf(tessera_generator* generator) {
    tessera_symbol_info info{};
    return tessera_get_symbol_info(generator, &info) == TESSERA_OK ? info.version : -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tessera::Fuzz::TFuzzInput input(data, size);
    const int32_t encoding = input.TakeByte();
    int32_t value[7];
    tessera_generator* generator = tessera_generator_new();
    Require(generator != nullptr, "a generator");
    Require(tessera_set_encoding(generator, encoding) == TESSERA_OK, "any encoding value is stored");
    for (int32_t i = 0; i < 7; ++i) {
        const TSetting& s = kSettings[i];
        const int32_t asked = static_cast<int8_t>(input.TakeByte());
        const bool inRange = asked >= s.Low && asked <= s.High;
        Require(s.Set(generator, asked) == (inRange ? TESSERA_OK : TESSERA_E_INVALIDARG), "a value in range is taken");
        if (!inRange)
            Require(std::strstr(tessera_error_description(), "out of range") != nullptr, "the refusal says why");
        value[i] = inRange ? asked : s.Default;
    }
    const std::string_view text = input.RestText();
    const bool textTaken = tessera_set_data_utf8(generator, text.data(), text.size()) == TESSERA_OK;

    TGrid grid;
    uint8_t* cells = nullptr;
    const int32_t made = tessera_get_matrix(generator, &grid.Rows, &grid.Columns, &cells);
    grid.Cells = cells;
    tessera_symbol_info info{};
    const int32_t described = tessera_get_symbol_info(generator, &info);
    Require(described == made, "the info is made exactly when the grid is");
    if (made == TESSERA_OK && grid.Rows > 0) {
        RequireSymbolFrame(grid, 4);
        Require(info.version == (grid.Rows - 8 - 17) / 4, "the info names the grid's version");
        Require(value[kFixed] == 0 ? info.version >= value[kMin] : info.version == value[kFixed],
                "the fixed version, or at least the minimum");
        Require(value[kBoost] ? info.level >= value[kLevel] : info.level == value[kLevel],
                "the level, or higher under boost");
        Require(value[kMask] < 0 ? info.mask >= 0 && info.mask <= 7 : info.mask == value[kMask], "the mask");
        Require(value[kSegments] == 1 || info.segments == 1, "one segment unless optimal");
        Require(value[kEci] == 1 || (info.modes & (TESSERA_MODE_ECI | TESSERA_MODE_KANJI)) == 0,
                "ECI and Kanji only with the ECI header");
        if (value[kSegments] == 1 && textTaken) {
            Require(tessera_set_segments(generator, TESSERA_SEGMENTS_SINGLE) == TESSERA_OK, "single segments");
            const int32_t single = VersionOf(generator);
            Require(single < 0 || info.version <= single, "optimal segments never need a larger version");
        }
    } else if (made == TESSERA_OK) {
        Require(cells == nullptr && info.version == 0, "an empty grid has no cells and version 0");
    } else {
        Require(made == TESSERA_E_UNEXPECTED, "a text that fits no symbol fails with E_UNEXPECTED");
        Require(cells == nullptr, "a failure hands out nothing");
        const char* message = tessera_error_description();
        Require(std::strncmp(message, "The text does not fit ", 22) == 0, "a failure says why");
        if (value[kFixed] > 0 && value[kSegments] == 1)
            Require(std::strstr(message, ("version " + std::to_string(value[kFixed]) + " at level").c_str()) != nullptr,
                    "the fixed version is named");
    }
    tessera_free(cells);
    tessera_generator_free(generator);
    return 0;
}
