// The reading calls of the C API: a picture from memory, a file, a caller's
// stream or a pixel buffer, through the decoder, into one result block.

#include <cstdlib>
#include <string>
#include <vector>

#include "ApiErrors.h"
#include "ApiPath.h"
#include "CallbackStream.h"
#include "DecodeResult.h"
#include "LibraryEntry.h"
#include "PixelPicture.h"
#include "decoder/QRDecoder.h"
#include "foundation/core/Exception.h"
#include "foundation/core/Raise.h"
#include "foundation/streams/FileStream.h"
#include "foundation/streams/MemoryStream.h"
#include "raster/Raster.h"
#include "tessera.h"

using namespace Tessera::CApi;
using Varno::Common::EInvalidArgument;
using Varno::Common::QRDecoder::TDecodedSymbol;
using Varno::Common::QRDecoder::TDecodeOptions;
namespace Streams = Varno::Common::Streams;

namespace {

// Accepts exactly 0 and 1, so a value such as 2 or -1 is refused instead of passing for true. The
// field name goes into the message, which tells the caller which option was wrong.
void RequireFlag(const char* function, const char* field, int32_t value) {
    if (value != 0 && value != 1)
        Raise(EInvalidArgument(std::string(function) + ": options->" + field + " is " + std::to_string(value) +
                               "; it must be 0 or 1."));
}

// A null options pointer means the defaults of TESSERA_DECODE_OPTIONS_INIT. The checks run on a
// local copy, and the same copy fills the returned options.
TDecodeOptions OptionsOf(const char* function, const tessera_decode_options* options) {
    const tessera_decode_options chosen = options ? *options : tessera_decode_options TESSERA_DECODE_OPTIONS_INIT;
    RequireFlag(function, "light_on_dark", chosen.light_on_dark);
    RequireFlag(function, "mirrored", chosen.mirrored);
    if (chosen.max_symbols < 0)
        Raise(EInvalidArgument(std::string(function) + ": options->max_symbols is " +
                               std::to_string(chosen.max_symbols) + "; it must be 0 (every symbol) or more."));
    return {chosen.light_on_dark != 0, chosen.mirrored != 0, chosen.max_symbols};
}

// Every call: the library started, the result pointer, the options, then
// decode(options) packed into the block the caller frees.
template <typename Decode>
int32_t DecodeCall(const char* function, const tessera_decode_options* options, tessera_decode_result** result,
                   Decode decode) {
    // Tested outside Guarded because this failure is already a text, not an exception.
    // RecordFailure stores it for the calling thread and hands back kUnexpected.
    if (!StartupFailure().empty()) return RecordFailure(kUnexpected, StartupFailure());
    return Guarded([&] {
        // Checked before decoding, so a missing result pointer costs no work. The options are
        // checked next, as the argument of decode, and so before the source is opened or read. The
        // caller's pointer is assigned last: when a step raises, it keeps the value it had.
        RequirePointer(result, function, "result");
        const std::vector<TDecodedSymbol> symbols = decode(OptionsOf(function, options));
        *result = PackDecodeResult(symbols);
    });
}

// source names what was read for the message when there was no picture in
// it (fewer than 2 bytes, an icon without a valid header).
std::vector<TDecodedSymbol> DecodePicture(Streams::TStream& stream, const std::string& source,
                                          const TDecodeOptions& options) {
    Varno::Common::Raster::TRaster raster;
    raster.LoadFromStream(stream);
    // Loading can end without an exception and still leave no image, so this turns that case into
    // an error that names the source.
    if (!raster.HasImage()) Raise(Varno::Common::Exception("No picture was read from " + source + "."));
    return Varno::Common::QRDecoder::DecodeRaster(raster, options);
}

// Gives "1 byte" but "0 bytes" and "2 bytes".
std::string ByteCount(size_t count) { return std::to_string(count) + (count == 1 ? " byte" : " bytes"); }

// A stream that cannot seek, read to its end into memory.
void ReadToEnd(Streams::TStream& source, Streams::TMemoryStream& memory) {
    // Reads up to 65536 bytes at a time until a read returns 0. A source of 100000 bytes that
    // fills its reads gives 65536, then 34464, then 0. A short read does not end the loop, and a
    // failing callback leaves it through the EReadError of TCallbackStream::Read. The position
    // then goes back to 0, since writing left it at the end, where a reader would find nothing.
    constexpr int32_t kChunk = 64 * 1024;
    std::vector<char> chunk(kChunk);
    for (int32_t read; (read = source.Read(chunk.data(), kChunk)) > 0;) memory.WriteBuffer(chunk.data(), read);
    memory.SetPosition(0);
}

} // namespace

extern "C" {

TESSERA_API int32_t tessera_decode_memory(const void* data, size_t length, const tessera_decode_options* options,
                                          tessera_decode_result** result) {
    constexpr const char* function = "tessera_decode_memory";
    return DecodeCall(function, options, result, [&](const TDecodeOptions& chosen) {
        // A null pointer is accepted together with length 0; the call then goes on with an empty
        // stream.
        if (length) RequirePointer(data, function, "data");
        // Only read: the memory stream never writes to the caller's block.
        Streams::TCustomMemoryStream stream(const_cast<void*>(data), static_cast<int64_t>(length));
        return DecodePicture(stream, "the data (" + ByteCount(length) + ")", chosen);
    });
}

TESSERA_API int32_t tessera_decode_file(const char* path, const tessera_decode_options* options,
                                        tessera_decode_result** result) {
    constexpr const char* function = "tessera_decode_file";
    return DecodeCall(function, options, result, [&](const TDecodeOptions& chosen) {
        // RequirePath has refused a null path by the time this line is done, so the append below
        // may use path directly. The stream is a local object, so it is closed when the lambda
        // ends, by return or by exception.
        Streams::TFileStream stream(RequirePath(path, function), Streams::fmOpenRead | Streams::fmShareDenyWrite);
        // Appended piece by piece: GCC 12 misreads "\"" + std::string as an overlapping copy.
        std::string source(1, '"');
        source.append(path).append("\" (").append(ByteCount(static_cast<size_t>(stream.GetSize()))).append(")");
        return DecodePicture(stream, source, chosen);
    });
}

TESSERA_API int32_t tessera_decode_stream(const tessera_input_stream* stream, const tessera_decode_options* options,
                                          tessera_decode_result** result) {
    constexpr const char* function = "tessera_decode_stream";
    return DecodeCall(function, options, result, [&](const TDecodeOptions& chosen) {
        RequirePointer(stream, function, "stream");
        // Checked here because TCallbackStream::Read would return 0 without a callback, which
        // looks like an empty stream and not like a mistake in the call.
        if (!stream->read)
            Raise(Varno::Common::ENullPointer(std::string(function) + ": the stream has no read callback."));
        TCallbackStream callbacks(*stream);
        // The seek callback decides the route: with it the picture is read straight from the
        // caller, without it the whole stream is first copied to memory, where the reader can step
        // back.
        if (stream->seek) return DecodePicture(callbacks, "the caller's stream", chosen);
        Streams::TMemoryStream memory;
        ReadToEnd(callbacks, memory);
        return DecodePicture(memory, "the caller's stream (" + ByteCount(static_cast<size_t>(memory.GetSize())) + ")",
                             chosen);
    });
}

TESSERA_API int32_t tessera_decode_pixels(const void* pixels, int32_t width, int32_t height, ptrdiff_t stride,
                                          int32_t format, const tessera_decode_options* options,
                                          tessera_decode_result** result) {
    constexpr const char* function = "tessera_decode_pixels";
    return DecodeCall(function, options, result, [&](const TDecodeOptions& chosen) {
        // Must stay alive until DecodeGrey returns, because View() refers to the caller's pixels
        // or to a buffer inside this object.
        const TPixelPicture picture(function, pixels, width, height, stride, format);
        return Varno::Common::QRDecoder::DecodeGrey(picture.View(), chosen);
    });
}

// Frees the symbols, segments, texts and bytes together, so pointers taken from the result end
// with it. Null is allowed, as it is for free().
TESSERA_API void tessera_decode_result_free(tessera_decode_result* result) { std::free(result); }

} // extern "C"
