/*
 * Builds all parts of a divided text by encoding the whole text anew for each part; only the part
 * index changes between rounds.
 */
#include "generator/StructuredAppendSymbols.h"

#include "encoder/QRCodeError.h"
#include "encoder/StructuredAppend.h"
#include "foundation/core/Raise.h"
#include "generator/SymbolGrid.h"

namespace QRCodeGenerator {

std::vector<TAppendSymbol> StructuredAppendSymbols(const TQCodeGenerator& generator, int32_t count) {
    Varno::Common::QRCode::TSymbolOptions options = generator.GetOptions();
    options.AppendCount = count;
    // Empty until part 0 is stored, so the loop tests index == 0 before it touches front(). If
    // part 0 reports 3 symbols, indexes 1 and 2 follow, also when count was 0.
    std::vector<TAppendSymbol> symbols;
    // Part 0 tells how many there are.
    for (int32_t index = 0; index == 0 || index < symbols.front().Info.AppendCount; ++index) {
        options.AppendIndex = index;
        TAppendSymbol symbol;
        symbol.Grid = EncodeModuleGrid(generator.GetData(), generator.GetEncoding(), generator.GetQuietZone(), options,
                                       &symbol.Info);
        // The facade's empty grid of an untouched text: nothing was divided.
        if (symbol.Info.AppendCount == 0)
            Raise(Varno::Common::QRCode::EQRCodeError(Varno::Common::QRCode::Fast::kNothingToDivide));
        symbols.push_back(std::move(symbol));
    }
    return symbols;
}

} // namespace QRCodeGenerator
