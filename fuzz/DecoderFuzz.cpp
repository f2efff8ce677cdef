// The QR code reader over any bytes. The first byte chooses what the rest is:
//   even: a module grid, the next byte its side (below 160: one of the 40
//         symbol sides, 21 + 4 * (byte % 40); else byte - 160, mostly no
//         symbol's), then a flags byte (bit 0: try mirrored; bit 1: the grid
//         has an unsure mask, which then takes every other bit), then the
//         modules one bit each, most significant bit first, row by row
//         (missing bits light), through DecodeGrid;
//   odd:  a picture, with a flags byte (bit 0: light on dark, bit 1:
//         mirrored, bits 2-3: the most symbols, 0 for all; bit 4: raw grey),
//         then either an encoded picture through DecodeStream, or a width
//         (a 16-bit word, 1 + word % 1024) and grey pixels rows through
//         DecodeGrey.
// Whatever the bytes, a read symbol keeps the ranges its record documents
// and a grid result has a symbol exactly when it names no failure; the only
// errors are the picture readers' own (Varno::Common::Exception).

#include <cmath>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "PictureChecks.h"
#include "decoder/grid/GridDecode.h"
#include "decoder/QRDecoder.h"
#include "foundation/core/Exception.h"
#include "foundation/streams/MemoryStream.h"
#include "raster/decoding/PictureLimits.h"

using namespace Varno::Common;
using namespace Varno::Common::QRDecoder;
using Tessera::Fuzz::Require;
using Tessera::Fuzz::TFuzzInput;

namespace {

void RequireSymbol(const TDecodedSymbol& symbol) {
    Require(symbol.Version >= 1 && symbol.Version <= 40, "a version of 1 .. 40");
    Require(symbol.Mask >= 0 && symbol.Mask <= 7, "a mask of 0 .. 7");
    Require(static_cast<int>(symbol.Level) <= 3, "a level L, M, Q or H");
    Require(symbol.CorrectedCodewords >= 0, "a count of corrected codewords of 0 or more");
    std::string bytes;
    for (const TDecodedSegment& segment : symbol.Segments) {
        Require(segment.CharacterCount >= 0, "a character count of 0 or more");
        bytes += segment.Bytes;
    }
    Require(bytes == symbol.Bytes, "the symbol's bytes are its segments' bytes");
    if (symbol.Append.Present)
        Require(symbol.Append.Index >= 0 && symbol.Append.Index < symbol.Append.Total && symbol.Append.Total <= 16,
                "a structured-append position within its 1 .. 16 symbols");
    for (const TPoint& corner : symbol.Corners)
        Require(std::isfinite(corner.X) && std::isfinite(corner.Y), "corners at finite places");
}

void Grid(TFuzzInput& input) {
    const uint8_t sideByte = input.TakeByte();
    const int32_t side = sideByte < 160 ? 21 + 4 * (sideByte % 40) : sideByte - 160;
    const uint8_t flags = input.TakeByte();
    const bool unsure = (flags & 2) != 0;
    TModuleGrid grid;
    grid.Side = side;
    const auto cells = static_cast<size_t>(side) * static_cast<size_t>(side);
    grid.Dark.resize(cells);
    if (unsure) grid.Unsure.resize(cells);
    const uint8_t* bits = input.Rest();
    const size_t bitCount = input.RestSize() * 8;
    size_t bit = 0;
    const auto next = [&] {
        const bool set = bit < bitCount && (bits[bit / 8] >> (7 - bit % 8) & 1) != 0;
        ++bit;
        return static_cast<uint8_t>(set);
    };
    for (size_t i = 0; i < cells; ++i) {
        grid.Dark[i] = next();
        if (unsure) grid.Unsure[i] = next();
    }
    const TGridResult result = DecodeGrid(grid, (flags & 1) != 0);
    Require(result.Symbol.has_value() == (result.Failure == TGridFailure::None),
            "a symbol exactly when no failure is named");
    if (!result.Symbol) return;
    RequireSymbol(*result.Symbol);
    Require(17 + 4 * result.Symbol->Version == side, "the version that the grid's side names");
    if (!(flags & 1)) Require(!result.Symbol->Mirrored, "no mirrored reading unless asked");
}

void Picture(TFuzzInput& input) {
    const uint8_t flags = input.TakeByte();
    TDecodeOptions options;
    options.TryLightOnDark = (flags & 1) != 0;
    options.TryMirrored = (flags & 2) != 0;
    options.MaxSymbols = flags >> 2 & 3;
    std::vector<TDecodedSymbol> symbols;
    if (flags & 16) {
        const int32_t width = 1 + input.TakeWord() % 1024;
        const auto height = static_cast<int32_t>(input.RestSize() / static_cast<size_t>(width));
        if (height == 0) return;
        symbols = DecodeGrey({input.Rest(), width, height, width}, options);
    } else {
        std::vector<uint8_t> bytes(input.Rest(), input.Rest() + input.RestSize());
        Streams::TCustomMemoryStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
        try {
            symbols = DecodeStream(stream, options);
        } catch (const Exception& error) {
            Require(error.what()[0] != 0, "a reader's error says what is wrong");
            return;
        }
    }
    if (options.MaxSymbols > 0)
        Require(symbols.size() <= static_cast<size_t>(options.MaxSymbols), "no more symbols than asked for");
    for (const TDecodedSymbol& symbol : symbols) {
        RequireSymbol(symbol);
        if (!options.TryLightOnDark) Require(!symbol.LightOnDark, "no inverted symbol unless asked");
        if (!options.TryMirrored) Require(!symbol.Mirrored, "no mirrored symbol unless asked");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool limited = [] {
        Raster::SetDecoderMemoryLimit(Tessera::Fuzz::kFuzzDecoderLimit);
        return true;
    }();
    (void)limited;
    TFuzzInput input(data, size);
    if ((input.TakeByte() & 1) == 0)
        Grid(input);
    else
        Picture(input);
    return 0;
}
