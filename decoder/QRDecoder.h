#pragma once
// Reading QR code symbols (ISO/IEC 18004 Model 2, versions 1 to 40) out of
// pictures: the public face of the decoder. A picture goes through a local
// threshold (decoder/locate), finder patterns are found and grouped into
// symbols (decoder/locate), each symbol's grid is sampled through a
// perspective transform (decoder/sample), and the grid is read, error
// corrected and parsed (decoder/grid). Linux builds only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Varno::Common::Streams {
class TStream;
}
namespace Varno::Common::Raster {
class TRaster;
}

namespace Varno::Common::QRDecoder {

enum class TSegmentMode : uint8_t {
    Numeric,
    Alphanumeric,
    Byte,
    Kanji,
    Eci,              // an ECI designator; Eci holds its assignment number
    StructuredAppend, // the structured-append header (see TDecodedSymbol::Append)
    Fnc1First,        // FNC1 in first position (GS1)
    Fnc1Second,       // FNC1 in second position; ApplicationIndicator holds its value
};

struct TDecodedSegment {
    TSegmentMode Mode = TSegmentMode::Byte;
    // Numeric, alphanumeric, byte, Kanji: the value of the character count field.
    int32_t CharacterCount = 0;
    // Eci: the assignment number. Data segments: the ECI in force, -1 before any.
    int32_t Eci = -1;
    // Fnc1Second: the application indicator (0 .. 99 for two digits, or the
    // character value + 100 for a letter, as coded).
    int32_t ApplicationIndicator = 0;
    // Data segments: their bytes (digits and alphanumeric characters as ASCII,
    // byte mode as coded, Kanji as Shift JIS pairs). Empty for the others.
    std::string Bytes;
    // Data segments: the ECI in force names a character set this reader does
    // not know, or the bytes are not valid in it; Text shows them as ISO-8859-1.
    bool Latin1Fallback = false;
};

struct TStructuredAppend {
    bool Present = false;
    int32_t Index = 0; // position in the sequence, 0 .. 15
    int32_t Total = 0; // number of symbols in the sequence, 1 .. 16
    int32_t Parity = 0;
};

struct TPoint {
    double X = 0;
    double Y = 0;
};

enum class TLevel : uint8_t { L = 0, M = 1, Q = 2, H = 3 };

struct TDecodedSymbol {
    // The data as a reader shows it, in UTF-8: byte segments by their ECI, or
    // without one as UTF-8 (a leading byte order mark dropped) when they are
    // valid UTF-8 and as ISO-8859-1 otherwise; Kanji from Shift JIS.
    std::string Text;
    // Every data segment's bytes, one after the other.
    std::string Bytes;
    int32_t Version = 0; // 1 .. 40
    TLevel Level = TLevel::L;
    int32_t Mask = 0; // 0 .. 7
    std::vector<TDecodedSegment> Segments;
    TStructuredAppend Append;
    // The symbol's outer corners (the corners of the grid without quiet zone)
    // in picture pixels: the corner at the top-left finder, then the one at
    // the top-right finder, the one with no finder, the one at the
    // bottom-left finder. Grid-only decoding gives grid coordinates.
    std::array<TPoint, 4> Corners{};
    bool Mirrored = false;          // the grid was read transposed
    bool LightOnDark = false;       // the picture showed the symbol inverted
    int32_t CorrectedCodewords = 0; // over all blocks
};

// An 8-bit grey picture, rows top-down; 0 black, 255 white.
struct TGreyView {
    const uint8_t* Pixels = nullptr;
    int32_t Width = 0;
    int32_t Height = 0;
    ptrdiff_t Stride = 0; // bytes from one row to the next
};

struct TDecodeOptions {
    bool TryLightOnDark = true; // also look for inverted symbols
    bool TryMirrored = true;    // also read grids transposed
    int32_t MaxSymbols = 0;     // stop after this many; 0: every symbol found
};

// Every symbol found, in reading order of their top-left corners (top to
// bottom, then left to right). An empty result when none could be read. Raises
// std::invalid_argument for a view whose size or stride is not consistent,
// std::bad_alloc when memory runs out; never for what the pixels show.
std::vector<TDecodedSymbol> DecodeGrey(const TGreyView& picture, const TDecodeOptions& options = {});
// A raster's colour pane, turned grey (0.299 R + 0.587 G + 0.114 B).
std::vector<TDecodedSymbol> DecodeRaster(const Raster::TRaster& picture, const TDecodeOptions& options = {});
// Any picture TRaster::LoadFromStream reads; its errors pass through.
std::vector<TDecodedSymbol> DecodeStream(Streams::TStream& stream, const TDecodeOptions& options = {});

} // namespace Varno::Common::QRDecoder
