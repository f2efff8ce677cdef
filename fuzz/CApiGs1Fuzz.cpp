// The C API's GS1 entry: any bytes handed to tessera_set_data_gs1, then the
// module grid. Input: the level (1 byte, low 2 bits), then the bracketed
// data. Data is taken or refused, never half: taken, the text is the
// element string (AI digits and GS1's characters, group separators only
// between fields) behind FNC1 in first position; refused, E_INVALIDARG with
// a "GS1 data" message and the text and FNC1 setting as they were. A grid is
// a QR symbol's frame.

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

constexpr char16_t kGroupSeparator = 0x1D;

std::u16string Data(tessera_generator* generator) {
    uint16_t* units = nullptr;
    size_t count = 0;
    Require(tessera_get_data_utf16(generator, &units, &count) == TESSERA_OK, "the text reads back");
    std::u16string text(reinterpret_cast<const char16_t*>(units), count);
    tessera_free(units);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tessera::Fuzz::TFuzzInput input(data, size);
    const int32_t level = input.TakeByte() & 3;
    const std::string_view bracketed = input.RestText();

    tessera_generator* generator = tessera_generator_new();
    Require(generator != nullptr, "a generator");
    Require(tessera_set_error_correction(generator, level) == TESSERA_OK, "a level");
    Require(tessera_set_data_utf8(generator, "before", 6) == TESSERA_OK, "a text before");
    const int32_t set = tessera_set_data_gs1(generator, bracketed.data(), bracketed.size());
    int32_t fnc1 = -1;
    Require(tessera_get_fnc1(generator, &fnc1) == TESSERA_OK, "the FNC1 setting reads back");
    const std::u16string text = Data(generator);
    if (set != TESSERA_OK) {
        Require(set == TESSERA_E_INVALIDARG, "malformed GS1 data is refused with E_INVALIDARG");
        Require(std::strncmp(tessera_error_description(), "GS1 data", 8) == 0, "the refusal is about GS1 data");
        Require(text == u"before" && fnc1 == TESSERA_FNC1_NONE, "a refusal changes nothing");
    } else {
        Require(fnc1 == TESSERA_FNC1_FIRST, "GS1 data sets FNC1 in first position");
        Require(text.size() >= 3 && text.front() >= u'0' && text.front() <= u'9',
                "an element string starts with an AI");
        Require(text.back() != kGroupSeparator, "no separator after the last field");
        for (size_t i = 0; i < text.size(); ++i) {
            // A field ends at the next "(": none is ever data.
            Require((text[i] > 0x20 && text[i] < 0x7F && text[i] != u'(') || text[i] == kGroupSeparator,
                    "printable ASCII and separators only");
            if (text[i] == kGroupSeparator) Require(text[i + 1] != kGroupSeparator, "one separator between fields");
        }
    }

    TGrid grid;
    uint8_t* cells = nullptr;
    const int32_t made = tessera_get_matrix(generator, &grid.Rows, &grid.Columns, &cells);
    grid.Cells = cells;
    if (made == TESSERA_OK) {
        Require(cells != nullptr, "a grid has cells");
        RequireSymbolFrame(grid, 4);
    } else {
        Require(made == TESSERA_E_UNEXPECTED, "data that fits no symbol fails with E_UNEXPECTED");
        Require(cells == nullptr, "a failure hands out nothing");
    }
    tessera_free(cells);
    tessera_generator_free(generator);
    return 0;
}
