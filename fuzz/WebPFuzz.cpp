// The WebP binding (TLibWEBPImage) over any bytes, through the system's
// libwebp. A load either raises an error of ours or gives planes of the sizes
// the binding promises; a small picture is saved lossless and read back with
// the same opacity and the same colour wherever it is not fully transparent
// (the encoder may change what cannot be seen), and saved lossy and read back
// at its size. Buffers the library hands out must all be released (the leak
// check of the fuzz build).

#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "PictureChecks.h"
#include "foundation/core/Exception.h"
#include "foundation/streams/MemoryStream.h"
#include "raster/decoding/PictureLimits.h"
#include "raster/webp/LibWEBP.h"

using namespace Varno::Common;
using namespace Varno::Common::Raster;
using Tessera::Fuzz::Require;

namespace {

constexpr int64_t kRoundTripPixels = 4096;

void Load(TLibWEBPImage& image, std::vector<uint8_t>& bytes) {
    Streams::TCustomMemoryStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
    image.LoadFromStream(stream);
}

void RequirePlanes(TLibWEBPImage& image) {
    const uint32_t width = static_cast<uint32_t>(image.GetWidth()), height = static_cast<uint32_t>(image.GetHeight());
    Require(image.ImageRowSize() == 3 * width, "3 colour bytes a pixel");
    Require(image.AlphaRowSize() == (image.HasAlpha() ? width : 0), "1 alpha byte a pixel with alpha");
    Require(image.GetDataSize() == uint64_t{image.HasAlpha() ? 4u : 3u} * width * height, "the data size");
    Require(image.ImageData() != nullptr && (image.AlphaData() != nullptr) == image.HasAlpha(), "the planes exist");
    Require(image.GetScanline(static_cast<int32_t>(height) - 1) ==
                image.ImageData() + uint64_t{image.ImageRowSize()} * (height - 1),
            "the last row is the last in the plane");
    bool refused = false;
    try {
        image.GetScanline(static_cast<int32_t>(height));
    } catch (const ERangeError&) {
        refused = true;
    }
    Require(refused, "a row past the picture is refused");
}

void RoundTrip(TLibWEBPImage& image, float quality) {
    const auto width = static_cast<size_t>(image.GetWidth()), height = static_cast<size_t>(image.GetHeight());
    Streams::TMemoryStream lossless;
    image.SaveToStream(lossless);
    std::vector<uint8_t> encoded(static_cast<size_t>(lossless.GetSize()));
    std::memcpy(encoded.data(), lossless.GetMemory(), encoded.size());
    TLibWEBPImage back;
    Load(back, encoded);
    Require(back.GetWidth() == image.GetWidth() && back.GetHeight() == image.GetHeight(), "lossless keeps the size");
    Require(image.HasAlpha() || !back.HasAlpha(), "an opaque picture stays without alpha");
    for (size_t y = 0; y < height; ++y) {
        const uint8_t* colour = image.ImageData() + y * image.ImageRowSize();
        const uint8_t* colourBack = back.ImageData() + y * back.ImageRowSize();
        const uint8_t* alpha = image.HasAlpha() ? image.AlphaData() + y * image.AlphaRowSize() : nullptr;
        const uint8_t* alphaBack = back.HasAlpha() ? back.AlphaData() + y * back.AlphaRowSize() : nullptr;
        for (size_t x = 0; x < width; ++x) {
            const uint8_t opacity = alpha ? alpha[x] : 255;
            Require((alphaBack ? alphaBack[x] : 255) == opacity, "lossless keeps the opacity");
            if (opacity != 0) Require(std::memcmp(colour + 3 * x, colourBack + 3 * x, 3) == 0, "lossless keeps colour");
        }
    }

    Streams::TMemoryStream lossy;
    image.SaveToStream(lossy, false, quality);
    encoded.assign(static_cast<uint8_t*>(lossy.GetMemory()),
                   static_cast<uint8_t*>(lossy.GetMemory()) + lossy.GetSize());
    TLibWEBPImage lossyBack;
    Load(lossyBack, encoded);
    Require(lossyBack.GetWidth() == image.GetWidth() && lossyBack.GetHeight() == image.GetHeight(),
            "lossy keeps the size");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool setUp = [] {
        SetDecoderMemoryLimit(Tessera::Fuzz::kFuzzDecoderLimit);
        return true;
    }();
    (void)setUp;

    std::vector<uint8_t> bytes(data, data + size);
    TLibWEBPImage image; // loads libwebp on first use; a missing library fails the run here
    try {
        Load(image, bytes);
    } catch (const Exception& error) {
        Require(error.what()[0] != 0, "an error says what is wrong");
        return 0;
    }
    if (image.GetWidth() == 0 || image.GetHeight() == 0) {
        Require(image.ImageData() == nullptr && image.AlphaData() == nullptr, "an empty picture has no planes");
        return 0;
    }
    RequirePlanes(image);
    if (int64_t{image.GetWidth()} * image.GetHeight() <= kRoundTripPixels)
        RoundTrip(image, static_cast<float>(size % 101));
    return 0;
}
