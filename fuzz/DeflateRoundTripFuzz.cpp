// Our deflate encoder against zlib's inflate. Input: the row length hint
// (2 bytes), the piece size for Write (1 byte, 0 = all at once), a repeat
// count (1 byte), then the payload. The payload is written repeat + 1 times,
// each copy with one byte changed, like picture rows that differ at module
// edges, so that matches at the row distance occur. The stream must inflate to
// exactly what was written, be the same bytes however the input was split,
// and stay within the stored-block bound.

#include <stdexcept>
#include <vector>

#include "FuzzSupport.h"
#include "tests/raster/deflate/InflateHelper.h"

using namespace Varno::Common::Deflate;
using Tessera::Fuzz::Require;

namespace {

constexpr size_t kMaxCopies = 8;

std::vector<uint8_t> BuildInput(const uint8_t* payload, size_t size, size_t copies) {
    std::vector<uint8_t> input;
    input.reserve(size * copies);
    for (size_t k = 0; k < copies; ++k) {
        const size_t start = input.size();
        input.insert(input.end(), payload, payload + size);
        if (k > 0 && size > 0) input[start + (k * 31) % size] ^= static_cast<uint8_t>(k);
    }
    return input;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tessera::Fuzz::TFuzzInput fuzz(data, size);
    const size_t rowLength = fuzz.TakeWord();
    const size_t piece = fuzz.TakeByte();
    const size_t copies = 1 + fuzz.TakeByte() % kMaxCopies;
    const std::vector<uint8_t> input = BuildInput(fuzz.Rest(), fuzz.RestSize(), copies);

    const std::vector<uint8_t> whole = Testing::Compress(input, {}, rowLength);
    std::vector<uint8_t> inflated;
    try {
        inflated = Testing::Inflate(whole);
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "%s\n", error.what());
        Require(false, "zlib inflates the stream");
    }
    Require(inflated == input, "the stream inflates to the input");

    if (piece != 0) {
        // Pieces of piece, 7 × piece + 1 and 65,537 bytes in turn: across every internal boundary.
        const std::vector<uint8_t> split = Testing::Compress(input, {piece, 7 * piece + 1, 65537}, rowLength);
        Require(split == whole, "the stream does not depend on how the input was split");
    }

    const size_t blocks = (input.size() + 65534) / 65535 + input.size() / (32 << 10) + 1;
    Require(whole.size() <= input.size() + 6 + 5 * blocks, "at most the stored-block overhead over the input");
    return 0;
}
