// TLibWEBPImage: decoding and encoding through the loaded libwebp.

#include "raster/webp/LibWEBP.h"

#include <vector>

#include "foundation/core/Raise.h"
#include "raster/decoding/PictureLimits.h"
#include "raster/decoding/FormatText.h"
#include "raster/webp/LibWEBPLibrary.h"

namespace Varno::Common::Raster {

namespace {

// A buffer that the library allocated, released through it on every path.
class TLibraryBuffer {
public:
    explicit TLibraryBuffer(const LibWEBP::TWebPCalls& calls) : FCalls(calls) {}
    ~TLibraryBuffer() {
        try {
            LibWEBP::ReleaseBuffer(FCalls, FBuffer);
        } catch (...) {
            // A release that fails while another failure leaves cannot be reported.
        }
    }
    TLibraryBuffer(const TLibraryBuffer&) = delete;
    TLibraryBuffer& operator=(const TLibraryBuffer&) = delete;

    uint8_t** Out() noexcept { return &FBuffer; }
    uint8_t* Get() const noexcept { return FBuffer; }
    void Reset(uint8_t* buffer) noexcept { FBuffer = buffer; }
    // Releases now, so that a failing release is raised.
    void Release() {
        // The member is cleared first: if ReleaseBuffer raises, the destructor then does not
        // release the same buffer a second time.
        uint8_t* buffer = FBuffer;
        FBuffer = nullptr;
        LibWEBP::ReleaseBuffer(FCalls, buffer);
    }

private:
    // A reference, so the table of calls must outlive this object; the load and save methods
    // declare theirs before the buffer.
    const LibWEBP::TWebPCalls& FCalls;
    uint8_t* FBuffer = nullptr;
};

} // namespace

TLibWEBPImage::TLibWEBPImage() { InitLIBWEBP(); }

TLibWEBPImage::TLibWEBPImage(uint32_t width, uint32_t height, bool hasAlpha) {
    InitLIBWEBP();
    // Cannot move into the base constructor: AllocateImage asks for GetPixelSize and
    // GetAlphaPixelSize, which are pure virtual in TLibImage and resolve to this class's versions
    // only once its own constructor runs.
    InitBlank(width, height, hasAlpha);
}

// Reads the stream's bytes into memory, asks the library for the size and alpha flag, checks the
// memory these call for, and only then allocates and decodes. The old picture is dropped first, so
// a load that fails does not leave it behind.
void TLibWEBPImage::LoadFromStream(Streams::TStream& stream) {
    ClearImage();
    const LibWEBP::TWebPCalls calls = LibWEBP::LoadedCalls();

    const int64_t size = stream.GetSize();
    // Tested before the cast to size_t below, which would turn a negative size into a huge one.
    if (size < 0 || size > GetDecoderMemoryLimit())
        Raise(EPictureTooLarge(FormatText("A WebP stream of %lld bytes is above the decoders' limit of %lld bytes.",
                                          static_cast<long long>(size),
                                          static_cast<long long>(GetDecoderMemoryLimit()))));
    std::vector<uint8_t> input(static_cast<std::size_t>(size));
    stream.ReadBuffer(input.data(), size);

    LibWEBP::TWebPBitstreamFeatures features{};
    // libwebp compares the version passed here with its own and refuses an incompatible one, as
    // the layout of the features structure depends on it.
    CheckWebPStatus(calls.GetFeaturesInternal(input.data(), input.size(), &features, LibWEBP::kDecoderABIVersion),
                    "WebPGetFeatures");
    // A negative side must stop here, since the casts to uint32_t below would make 4,294,967,295
    // of -1.
    if (features.Width < 0 || features.Height < 0) CheckWebPStatus(3, "WebPGetFeatures");
    const bool hasAlpha = features.HasAlpha != 0;
    // The check is given bytes per pixel. With alpha these are 3 for colour, 1 for opacity and 4
    // for the library's BGRA copy, 8 in all; without alpha the library decodes straight into the
    // colour plane, so 3 are enough. AllocateImage checks again, but counts only the planes.
    if (features.Width != 0 && features.Height != 0) {
        // The planes, and with alpha the library's interleaved copy, beside the
        // input; a refused or failed allocation leaves the picture without a size.
        CheckPictureSize(GetFormatName(), features.Width, features.Height, hasAlpha ? 8 : 3, size);
    }
    SetDimensions(static_cast<uint32_t>(features.Width), static_cast<uint32_t>(features.Height), hasAlpha);
    if (features.Width == 0 || features.Height == 0) return;
    // SetDimensions has already stored the size, so a failure must clear it, or GetWidth and
    // GetHeight would report a picture that has no buffers.
    try {
        AllocateImage();
    } catch (...) {
        ClearImage();
        throw;
    }

    // The library delivers alpha interleaved with colour, so such a picture goes through a buffer
    // of its own and is split into the planes. Without alpha the colour plane already has the BGR
    // layout and serves as the output.
    if (HasAlpha()) {
        TLibraryBuffer decoded(calls);
        int32_t width = 0;
        int32_t height = 0;
        decoded.Reset(calls.DecodeBGRA(input.data(), input.size(), &width, &height));
        // A picture of another size than its features said would not fit the planes.
        if (decoded.Get() == nullptr || width != features.Width || height != features.Height)
            Raise(EWEBPException(FormatText("Out of memory or other error (input size %d, expected output size %d)",
                                            static_cast<int>(input.size()), static_cast<int>(GetDataSize())),
                                 "WebPDecodeBGRA"));
        TransferPixels(decoded.Get(), true);
        decoded.Release();
    } else {
        const std::size_t outputSize = std::size_t{ImageRowSize()} * static_cast<uint32_t>(GetHeight());
        if (calls.DecodeBGRInto(input.data(), input.size(), MutableImageData(), outputSize,
                                static_cast<int32_t>(ImageRowSize())) == nullptr)
            Raise(EWEBPException(FormatText("Output buffer size is not sufficient or other error (input size %d, "
                                            "output size %d)",
                                            static_cast<int>(input.size()), static_cast<int>(outputSize)),
                                 "WebPDecodeBGRInto"));
    }
}

void TLibWEBPImage::SaveToStream(Streams::TStream& stream) { SaveToStream(stream, true, 0); }

void TLibWEBPImage::SaveToStream(Streams::TStream& stream, bool lossless, float qualityFactor) {
    // A factor that is no number is no factor from 0 to 100 either.
    if (!lossless && !(qualityFactor >= 0 && qualityFactor <= 100))
        Raise(Exception("Specified quality factor is incorrect - use values from [0..100]"));
    const LibWEBP::TWebPCalls calls = LibWEBP::LoadedCalls();
    const auto width = static_cast<int32_t>(GetWidth());
    const auto height = static_cast<int32_t>(GetHeight());
    // Bytes from one row to the next as the encoder sees them: 100 pixels take 300 + 100 = 400
    // with alpha, and 300 without, when AlphaRowSize is 0.
    const auto stride = static_cast<int32_t>(ImageRowSize() + AlphaRowSize());

    TLibraryBuffer encoded(calls);
    std::size_t encodedSize = 0;
    // Set beside the call that is chosen, so that the error names the function that failed.
    const char* encoder = nullptr;
    if (HasAlpha()) {
        std::vector<uint8_t> pixels(static_cast<std::size_t>(GetDataSize()), 0);
        TransferPixels(pixels.data(), false);
        encoder = lossless ? "WebPEncodeLosslessBGRA" : "WebPEncodeBGRA";
        encodedSize = lossless ? calls.EncodeLosslessBGRA(pixels.data(), width, height, stride, encoded.Out())
                               : calls.EncodeBGRA(pixels.data(), width, height, stride, qualityFactor, encoded.Out());
    } else {
        encoder = lossless ? "WebPEncodeLosslessBGR" : "WebPEncodeBGR";
        encodedSize = lossless ? calls.EncodeLosslessBGR(ImageData(), width, height, stride, encoded.Out())
                               : calls.EncodeBGR(ImageData(), width, height, stride, qualityFactor, encoded.Out());
    }
    // The libwebp encoders return 0 on failure; testing before the write keeps a failed encode
    // from putting bytes on the stream.
    if (encodedSize == 0 || encoded.Get() == nullptr)
        Raise(EWEBPException(
            FormatText("Out of memory or other error (input size %d)", static_cast<int>(GetDataSize())), encoder));
    stream.WriteBuffer(encoded.Get(), static_cast<int64_t>(encodedSize));
    encoded.Release();
}

} // namespace Varno::Common::Raster
