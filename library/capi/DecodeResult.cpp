/*
 * Flattens the decoder's vectors and strings into one block of C structures that point into that
 * same block. PackDecodeResult first sums the space needed, allocates once, then walks the symbols
 * again and fills them through a TBlockCursor. The two passes must agree: what the fill takes from
 * the cursor has to be counted in the sum, or the writes run past the end.
 */
#include "DecodeResult.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace Tessera::CApi {

namespace {

using Varno::Common::QRDecoder::TDecodedSegment;
using Varno::Common::QRDecoder::TDecodedSymbol;
using Varno::Common::QRDecoder::TSegmentMode;

// There is no default case, so a compiler that checks switches over enums can report a mode added
// later. A value outside the enumeration gives 0.
int32_t ModeOf(TSegmentMode mode) noexcept {
    switch (mode) {
    case TSegmentMode::Numeric: return TESSERA_MODE_NUMERIC;
    case TSegmentMode::Alphanumeric: return TESSERA_MODE_ALPHANUMERIC;
    case TSegmentMode::Byte: return TESSERA_MODE_BYTE;
    case TSegmentMode::Kanji: return TESSERA_MODE_KANJI;
    case TSegmentMode::Eci: return TESSERA_MODE_ECI;
    case TSegmentMode::StructuredAppend: return TESSERA_MODE_STRUCTURED_APPEND;
    case TSegmentMode::Fnc1First: return TESSERA_MODE_FNC1_FIRST;
    case TSegmentMode::Fnc1Second: return TESSERA_MODE_FNC1_SECOND;
    }
    return 0;
}

// Hands out the block's pieces in order; the sizes were summed beforehand.
class TBlockCursor {
public:
    explicit TBlockCursor(unsigned char* block) : FNext(block) {}

    // Neither bounds nor alignment are checked here. The caller takes the structures first and the
    // characters last, because a text of odd length would leave the cursor misaligned for a
    // structure.
    template <typename T>
    T* Take(size_t count) {
        T* taken = reinterpret_cast<T*>(FNext);
        FNext += count * sizeof(T);
        return taken;
    }
    // A zero-terminated copy of text.
    const char* Copy(const std::string& text) {
        // The extra byte is the terminator that the size sum counts as + 1. Zero bytes inside the
        // text are copied too, so the length fields, which leave the terminator out, are the
        // reliable measure.
        char* out = Take<char>(text.size() + 1);
        std::memcpy(out, text.data(), text.size());
        out[text.size()] = '\0';
        return out;
    }

private:
    unsigned char* FNext;
};

void FillSegment(const TDecodedSegment& from, tessera_decoded_segment& to, TBlockCursor& cursor) {
    to.mode = ModeOf(from.Mode);
    to.count = from.CharacterCount;
    to.eci = from.Eci;
    to.application_indicator = from.ApplicationIndicator;
    to.bytes = reinterpret_cast<const uint8_t*>(cursor.Copy(from.Bytes));
    to.length = from.Bytes.size();
    to.latin1_fallback = from.Latin1Fallback ? 1 : 0;
}

// segments points at this symbol's own run in the shared segment array, with room for
// from.Segments.size() entries.
void FillSymbol(const TDecodedSymbol& from, tessera_decoded_symbol& to, tessera_decoded_segment* segments,
                TBlockCursor& cursor) {
    to.text = cursor.Copy(from.Text);
    to.text_length = from.Text.size();
    to.bytes = reinterpret_cast<const uint8_t*>(cursor.Copy(from.Bytes));
    to.bytes_length = from.Bytes.size();
    to.version = from.Version;
    to.level = static_cast<int32_t>(from.Level);
    to.mask = from.Mask;
    to.mirrored = from.Mirrored ? 1 : 0;
    to.light_on_dark = from.LightOnDark ? 1 : 0;
    to.corrected_codewords = from.CorrectedCodewords;
    for (size_t i = 0; i < from.Corners.size(); ++i) to.corners[i] = {from.Corners[i].X, from.Corners[i].Y};
    // The block comes from malloc and holds no defined values, so the fields are zeroed before the
    // optional part is filled in.
    to.structured_append = {};
    if (from.Append.Present) to.structured_append = {1, from.Append.Index, from.Append.Total, from.Append.Parity};
    to.segment_count = static_cast<int32_t>(from.Segments.size());
    to.segments = from.Segments.empty() ? nullptr : segments;
    for (size_t i = 0; i < from.Segments.size(); ++i) FillSegment(from.Segments[i], segments[i], cursor);
}

} // namespace

tessera_decode_result* PackDecodeResult(const std::vector<TDecodedSymbol>& symbols) {
    // The structures first, all of pointer alignment (their sizes are
    // multiples of it), then the character data.
    static_assert(sizeof(tessera_decode_result) % alignof(tessera_decoded_symbol) == 0);
    // Together these assertions let the three kinds of structure follow each other without
    // padding.
    static_assert(sizeof(tessera_decoded_symbol) % alignof(tessera_decoded_segment) == 0);
    // One symbol with 5 bytes of text, 5 data bytes and one segment of 5 bytes needs 6 + 6 + 6 =
    // 18 characters.
    size_t segmentCount = 0;
    size_t characters = 0;
    for (const TDecodedSymbol& symbol : symbols) {
        segmentCount += symbol.Segments.size();
        characters += symbol.Text.size() + 1 + symbol.Bytes.size() + 1;
        for (const TDecodedSegment& segment : symbol.Segments) characters += segment.Bytes.size() + 1;
    }
    const size_t bytes = sizeof(tessera_decode_result) + symbols.size() * sizeof(tessera_decoded_symbol) +
                         segmentCount * sizeof(tessera_decoded_segment) + characters;
    auto* block = static_cast<unsigned char*>(std::malloc(bytes));
    // The last step that can raise. The filling below only copies into the block, so it cannot be
    // leaked by an exception.
    if (!block) throw std::bad_alloc();

    TBlockCursor cursor(block);
    auto* result = cursor.Take<tessera_decode_result>(1);
    auto* out = cursor.Take<tessera_decoded_symbol>(symbols.size());
    auto* segments = cursor.Take<tessera_decoded_segment>(segmentCount);
    result->count = static_cast<int32_t>(symbols.size());
    result->symbols = symbols.empty() ? nullptr : out;
    for (size_t i = 0; i < symbols.size(); ++i) {
        FillSymbol(symbols[i], out[i], segments, cursor);
        // Moves on to the next symbol's run: after a symbol with 2 segments the next one starts at
        // the third entry.
        segments += symbols[i].Segments.size();
    }
    return result;
}

} // namespace Tessera::CApi
