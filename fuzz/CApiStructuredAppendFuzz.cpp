// Structured append through the C API: a count (any signed byte), a level,
// a fixed version and a mask, then a text. Input: encoding, count, level,
// fixed version, mask (1 byte each; the count signed), then the text in
// UTF-8. A count out of 0, 2 .. 16 is refused with E_INVALIDARG; a list holds
// the count asked (up to 16 for 0) of symbol frames that share one version
// (the fixed one where set) and the level, each the grid that the part
// setting gives for its position; a failure is E_UNEXPECTED that says why
// and hands out nothing.

#include <cstring>
#include <string_view>

#include "FuzzSupport.h"
#include "SymbolFrame.h"
#include "tessera.h"

using Tessera::Fuzz::Require;
using Tessera::Fuzz::RequireSymbolFrame;
using Tessera::Fuzz::TGrid;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tessera::Fuzz::TFuzzInput input(data, size);
    const int32_t encoding = input.TakeByte();
    const int32_t count = static_cast<int8_t>(input.TakeByte());
    const int32_t level = static_cast<int8_t>(input.TakeByte()) & 3;
    const int32_t fixed = static_cast<uint8_t>(input.TakeByte()) % 41;
    const int32_t mask = input.TakeByte() % 9 - 1; // -1 .. 7
    const std::string_view text = input.RestText();
    if (text.size() > 8192) return 0; // longer texts only take longer
    tessera_generator* generator = tessera_generator_new();
    Require(generator != nullptr, "a generator");
    Require(tessera_set_encoding(generator, encoding) == TESSERA_OK, "any encoding value is stored");
    Require(tessera_set_error_correction(generator, level) == TESSERA_OK, "a level");
    Require(tessera_set_fixed_version(generator, fixed) == TESSERA_OK, "a fixed version or none");
    Require(tessera_set_mask(generator, mask) == TESSERA_OK, "a mask or the best");
    tessera_set_data_utf8(generator, text.data(), text.size()); // invalid UTF-8 keeps the empty text

    const bool countInRange = count == 0 || (count >= 2 && count <= 16);
    tessera_symbol_list* list = nullptr;
    const int32_t made = tessera_get_structured_append(generator, count, &list);
    if (!countInRange) {
        Require(made == TESSERA_E_INVALIDARG && list == nullptr, "a count out of range is refused");
        Require(std::strstr(tessera_error_description(), "out of range") != nullptr, "the refusal says why");
    } else if (made == TESSERA_OK) {
        Require(list != nullptr && (count == 0 ? list->count >= 1 && list->count <= 16 : list->count == count),
                "the count asked, or the fewest up to 16");
        const int32_t version = list->symbols[0].info.version;
        Require(fixed == 0 || version == fixed, "the fixed version");
        for (int32_t i = 0; i < list->count; ++i) {
            const tessera_symbol& s = list->symbols[i];
            RequireSymbolFrame(TGrid{s.rows, s.columns, s.cells}, 4);
            Require(s.info.version == version && s.info.level == level, "one version and level for all");
            Require(mask < 0 || s.info.mask == mask, "the mask");
            Require(s.info.segments == 1, "one segment each");
            if (i == list->count - 1 || i == 0) { // the part setting of the same count gives the same grid
                Require(tessera_set_structured_append_part(generator, count, i) == TESSERA_OK, "a part");
                int32_t rows = 0, columns = 0;
                uint8_t* cells = nullptr;
                Require(tessera_get_matrix(generator, &rows, &columns, &cells) == TESSERA_OK, "the part's grid");
                Require(rows == s.rows && std::memcmp(cells, s.cells, static_cast<size_t>(rows * columns)) == 0,
                        "the list's grid is the part's");
                tessera_free(cells);
            }
        }
    } else {
        Require(made == TESSERA_E_UNEXPECTED && list == nullptr, "a text that cannot be divided hands out nothing");
        const char* message = tessera_error_description();
        Require(std::strncmp(message, "The text ", 9) == 0 || std::strncmp(message, "Structured append ", 18) == 0,
                "a failure says why");
    }
    tessera_free_symbol_list(list);
    tessera_generator_free(generator);
    return 0;
}
