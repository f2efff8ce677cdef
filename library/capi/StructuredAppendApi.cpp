// The structured-append calls of the C API: the part setting, kept in the
// generator's symbol options, and the list of every symbol of a division.

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "ApiErrors.h"
#include "GeneratorHandle.h"
#include "generator/StructuredAppendSymbols.h"
#include "ApiSymbolInfo.h"
#include "tessera.h"

using namespace Tessera::CApi;
using Varno::Common::EInvalidArgument;
using Varno::Common::QRCode::kMaxAppendCount;
using Varno::Common::QRCode::kNoAppend;

namespace {

// A count of 1 is refused, as a division has at least two symbols; 0 leaves the number open. Off
// is accepted only from the part setting, since a list of symbols cannot be built with the
// division switched off.
void RequireCount(const char* function, int32_t count, bool offAllowed) {
    if ((count == kNoAppend && offAllowed) || count == 0 || (count >= 2 && count <= kMaxAppendCount)) return;
    Raise(EInvalidArgument(std::string(function) + ": the count " + std::to_string(count) + " is out of range: " +
                           (offAllowed ? "-1 (off), " : "") + "0 (the fewest symbols) or 2 to 16."));
}

} // namespace

extern "C" {

TESSERA_API int32_t tessera_set_structured_append_part(tessera_generator* g, int32_t count, int32_t index) {
    return Guarded([&] {
        constexpr const char* function = "tessera_set_structured_append_part";
        QRCodeGenerator::TQCodeGenerator& object = RequirePointer(g, function, "generator")->Generator;
        RequireCount(function, count, true);
        // With a count of 4 the index runs from 0 to 3. With 0 or off there is no count to measure
        // against, so the limit is the largest division: 15 for 16 symbols.
        const int32_t last = count >= 2 ? count - 1 : kMaxAppendCount - 1;
        if (index < 0 || index > last)
            Raise(EInvalidArgument(std::string(function) + ": the index " + std::to_string(index) +
                                   " is out of range 0 to " + std::to_string(last) + "."));
        // Works on a copy after the checks, so a refused call leaves the generator's options as
        // they were, and the other options are carried over.
        auto options = object.GetOptions();
        options.AppendCount = count;
        // Switching off stores index 0 whatever was passed, though the index must still have been
        // in range.
        options.AppendIndex = count == kNoAppend ? 0 : index;
        object.SetOptions(options);
    });
}

TESSERA_API int32_t tessera_get_structured_append_part(const tessera_generator* g, int32_t* count, int32_t* index) {
    return Guarded([&] {
        constexpr const char* function = "tessera_get_structured_append_part";
        const QRCodeGenerator::TQCodeGenerator& object = RequirePointer(g, function, "generator")->Generator;
        // Both pointers are checked before either is written, so a failed call does not leave one
        // of the two values changed.
        RequirePointer(count, function, "count");
        RequirePointer(index, function, "index");
        *count = object.GetOptions().AppendCount;
        *index = object.GetOptions().AppendIndex;
    });
}

// One block: the list, its symbols, then every grid, so that one free() releases it all.
TESSERA_API int32_t tessera_get_structured_append(tessera_generator* g, int32_t count, tessera_symbol_list** list) {
    return Guarded([&] {
        constexpr const char* function = "tessera_get_structured_append";
        const QRCodeGenerator::TQCodeGenerator& object = RequirePointer(g, function, "generator")->Generator;
        RequirePointer(list, function, "list");
        RequireCount(function, count, false);
        // Runs before the allocation, so an exception from here leaves no block to release.
        const auto symbols = QRCodeGenerator::StructuredAppendSymbols(object, count);
        size_t bytes = sizeof(tessera_symbol_list) + symbols.size() * sizeof(tessera_symbol);
        // The number of cells is added as a number of bytes, one for each cell, which matches the
        // memcpy below.
        for (const auto& s : symbols) bytes += s.Grid.Cells.size();
        auto* block = static_cast<unsigned char*>(std::malloc(bytes));
        // Nothing after this raises, so the block always reaches the caller.
        if (!block) throw std::bad_alloc();
        auto* out = reinterpret_cast<tessera_symbol_list*>(block);
        out->count = static_cast<int32_t>(symbols.size());
        out->symbols = reinterpret_cast<tessera_symbol*>(block + sizeof(tessera_symbol_list));
        // The cells come last because single bytes can start at any address. With grids of 441 and
        // 625 cells, the second grid begins 441 bytes after the first.
        unsigned char* cells = block + sizeof(tessera_symbol_list) + symbols.size() * sizeof(tessera_symbol);
        for (size_t i = 0; i < symbols.size(); ++i) {
            const auto& s = symbols[i];
            tessera_symbol& symbol = out->symbols[i];
            symbol.info = Tessera::CApi::ApiSymbolInfo(s.Info);
            symbol.rows = s.Grid.Rows;
            symbol.columns = s.Grid.Columns;
            symbol.cells = cells;
            // The cells are copied because the vector that holds them ends with this call.
            std::memcpy(cells, s.Grid.Cells.data(), s.Grid.Cells.size());
            cells += s.Grid.Cells.size();
        }
        *list = out;
    });
}

// Releases the list, its symbols and their grids in one go; a pointer to a grid must not be used
// afterwards. Null is allowed.
TESSERA_API void tessera_free_symbol_list(tessera_symbol_list* list) { std::free(list); }

} // extern "C"
