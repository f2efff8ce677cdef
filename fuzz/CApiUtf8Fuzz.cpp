// The C API's UTF-8 entry: any bytes handed to tessera_set_data_utf8, then
// the module grid of tessera_get_matrix. Input: encoding value (1 byte),
// quiet zone (1 byte, signed, so out-of-range zones come too), then the text.
// A text is taken exactly when it is valid UTF-8 and reads back unchanged; a
// grid is a QR symbol's frame: light quiet zone, three finder patterns and
// the timing patterns between them.

#include <cstring>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "SymbolFrame.h"
#include "foundation/strings/Utf16.h"
#include "tessera.h"

using Tessera::Fuzz::Require;
using Tessera::Fuzz::RequireSymbolFrame;
using Tessera::Fuzz::TGrid;

namespace {

// The zone expected in the grid when the one that was set lies outside 0 to 100.
constexpr int32_t kDefaultQuietZone = 4;

} // namespace

// Each input gets a generator of its own, so no setting carries over to the next run. The text is
// set and read back first, then the grid is requested, even when the text was refused.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tessera::Fuzz::TFuzzInput input(data, size);
    const int32_t encoding = input.TakeByte();
    // The cast gives the byte its sign: 0xFF becomes -1.
    const int32_t quietZone = static_cast<int8_t>(input.TakeByte());
    const std::string_view text = input.RestText();

    tessera_generator* generator = tessera_generator_new();
    Require(generator != nullptr, "a generator");
    Require(tessera_set_encoding(generator, encoding) == TESSERA_OK, "any encoding value is stored");
    Require(tessera_set_quiet_zone(generator, quietZone) == TESSERA_OK, "any quiet zone is stored");

    std::u16string expected;
    // The strict decoder supplies the expected answer: its verdict decides whether the API must
    // take the text, and its offset must appear in the error message. The decoded text itself is
    // not used.
    const size_t offset = Varno::Common::Strings::Utf8ToUtf16Strict(text, expected);
    const int32_t set = tessera_set_data_utf8(generator, text.data(), text.size());
    if (offset != Varno::Common::Strings::kValidUtf8) {
        Require(set == TESSERA_E_INVALIDARG, "invalid UTF-8 is refused with E_INVALIDARG");
        const std::string where = "byte offset " + std::to_string(offset);
        Require(std::strstr(tessera_error_description(), where.c_str()) != nullptr, "the refusal names the offset");
    } else {
        Require(set == TESSERA_OK, "valid UTF-8 is taken");
        char* back = nullptr;
        size_t length = 0;
        Require(tessera_get_data_utf8(generator, &back, &length) == TESSERA_OK, "the text reads back");
        // The comparison uses the returned length, so zero bytes inside the text count too. One
        // more zero must follow the text, outside that length.
        Require(std::string_view(back, length) == text && back[length] == 0, "the text reads back unchanged");
        tessera_free(back);
    }

    TGrid grid;
    uint8_t* cells = nullptr;
    const int32_t made = tessera_get_matrix(generator, &grid.Rows, &grid.Columns, &cells);
    grid.Cells = cells;
    if (made == TESSERA_OK) {
        // Success has two forms: a symbol, or a grid of 0 by 0 with null cells.
        if (grid.Rows != 0 || grid.Columns != 0) {
            Require(cells != nullptr, "a grid has cells");
            // A zone outside 0 to 100 was stored without complaint but must show up in the grid as
            // the default: -1 is checked as 4.
            RequireSymbolFrame(grid, quietZone >= 0 && quietZone <= 100 ? quietZone : kDefaultQuietZone);
        } else {
            Require(cells == nullptr, "an empty grid has no cells");
        }
    } else {
        Require(made == TESSERA_E_UNEXPECTED, "a text that fits no symbol fails with E_UNEXPECTED");
        Require(cells == nullptr, "a failure hands out nothing");
        Require(*tessera_error_description() != 0, "a failure says why");
    }
    // Also reached with null cells, after an empty grid or a failure.
    tessera_free(cells);
    tessera_generator_free(generator);
    return 0;
}
