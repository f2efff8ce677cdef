/*
 * Decodes a picture held in memory and raises std::runtime_error unless it gives exactly one
 * symbol whose text equals the expected one. CheckReadBack tests in turn that the picture decodes,
 * that one symbol came out and that the texts agree; Differs words the last failure. Returning
 * without an exception is the only sign of success.
 */
#include "ReadBack.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "TextEscapes.h"
#include "decoder/QRDecoder.h"
#include "foundation/core/Exception.h"
#include "foundation/streams/MemoryStream.h"

namespace Tessera::Tool {

namespace {

// Longer texts are told by where they part, not shown whole.
constexpr std::size_t kShownBytes = 100;

[[noreturn]] void Differs(const std::string& read, const std::string& text) {
    if (read.size() <= kShownBytes && text.size() <= kShownBytes)
        throw std::runtime_error("verify: read back " + Read::JsonString(read) + " instead of " +
                                 Read::JsonString(text));
    // The four-iterator form stops at the end of the shorter text, so neither is read past its
    // end. If 120 bytes were read and the line has the same 120 and 5 more, the texts part at byte
    // 120, counted from 0.
    const auto parted = std::mismatch(read.begin(), read.end(), text.begin(), text.end()).first - read.begin();
    throw std::runtime_error("verify: read back a text of " + std::to_string(read.size()) +
                             " bytes that differs from the line's " + std::to_string(text.size()) + " bytes at byte " +
                             std::to_string(parted));
}

} // namespace

bool CanReadBack() noexcept { return true; }

void CheckReadBack(std::span<const uint8_t> picture, const std::string& text) {
    // The stream only reads; the bytes stay the caller's.
    Varno::Common::Streams::TCustomMemoryStream stream(const_cast<uint8_t*>(picture.data()),
                                                       static_cast<int64_t>(picture.size()));
    std::vector<Varno::Common::QRDecoder::TDecodedSymbol> symbols;
    try {
        symbols = Varno::Common::QRDecoder::DecodeStream(stream);
    } catch (const Varno::Common::Exception& error) { // a picture too large to load, above all
        throw std::runtime_error(std::string("verify: cannot read the picture back: ") + error.what());
    }
    if (symbols.empty()) throw std::runtime_error("verify: no symbol read back");
    if (symbols.size() > 1)
        throw std::runtime_error("verify: read back " + std::to_string(symbols.size()) + " symbols instead of one");
    // front() needs the two size checks above. The comparison is byte for byte.
    if (symbols.front().Text != text) Differs(symbols.front().Text, text);
}

} // namespace Tessera::Tool
