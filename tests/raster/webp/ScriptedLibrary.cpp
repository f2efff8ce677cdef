// Stands in for libwebp where the real library cannot be made to fail: it has
// the nine functions the binding needs, but no WebPFree (so the binding
// releases its buffers with free), and answers as the test scripted it
// through ScriptWebP. Buffers come from malloc, as an old libwebp's did.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#define TESSERA_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct TScript {
    int Status = 0; // of WebPGetFeaturesInternal
    int Width = 2;  // of the features
    int Height = 2;
    int HasAlpha = 0;
    int DecodedWidth = 2; // what WebPDecodeBGRA says it decoded
    bool DecodeFails = false;
    bool EncodeFails = false;
} Script;

// The last stride an encoder was given, for the test to see.
int LastStride = -1;

} // namespace

TESSERA_EXPORT void ScriptWebP(int status, int width, int height, int hasAlpha, int decodedWidth, int decodeFails,
                               int encodeFails) {
    Script = {status, width, height, hasAlpha, decodedWidth, decodeFails != 0, encodeFails != 0};
}
TESSERA_EXPORT int ScriptedLastStride() { return LastStride; }

TESSERA_EXPORT int WebPGetDecoderVersion() { return 0x010204; }
TESSERA_EXPORT int WebPGetEncoderVersion() { return 0x010204; }

TESSERA_EXPORT int WebPGetFeaturesInternal(const uint8_t*, std::size_t, int32_t* features, int) {
    std::memset(features, 0, 40);
    features[0] = Script.Width;
    features[1] = Script.Height;
    features[2] = Script.HasAlpha;
    return Script.Status;
}

// Every pixel blue 1, green 2, red 3, alpha 4.
TESSERA_EXPORT uint8_t* WebPDecodeBGRA(const uint8_t*, std::size_t, int* width, int* height) {
    if (Script.DecodeFails) return nullptr;
    *width = Script.DecodedWidth;
    *height = Script.Height;
    const std::size_t size = std::size_t(Script.DecodedWidth) * std::size_t(Script.Height) * 4;
    auto* pixels = static_cast<uint8_t*>(std::malloc(size));
    for (std::size_t i = 0; i < size; ++i) pixels[i] = uint8_t(i % 4 + 1);
    return pixels;
}

TESSERA_EXPORT uint8_t* WebPDecodeBGRInto(const uint8_t*, std::size_t, uint8_t* output, std::size_t size, int) {
    if (Script.DecodeFails) return nullptr;
    for (std::size_t i = 0; i < size; ++i) output[i] = uint8_t(i % 3 + 1);
    return output;
}

namespace {

std::size_t Encode(int stride, uint8_t** output) {
    LastStride = stride;
    if (Script.EncodeFails) return 0;
    *output = static_cast<uint8_t*>(std::malloc(4));
    std::memcpy(*output, "RIFF", 4);
    return 4;
}

} // namespace

TESSERA_EXPORT std::size_t WebPEncodeLosslessBGRA(const uint8_t*, int, int, int stride, uint8_t** output) {
    return Encode(stride, output);
}
TESSERA_EXPORT std::size_t WebPEncodeLosslessBGR(const uint8_t*, int, int, int stride, uint8_t** output) {
    return Encode(stride, output);
}
TESSERA_EXPORT std::size_t WebPEncodeBGRA(const uint8_t*, int, int, int stride, float, uint8_t** output) {
    return Encode(stride, output);
}
TESSERA_EXPORT std::size_t WebPEncodeBGR(const uint8_t*, int, int, int stride, float, uint8_t** output) {
    return Encode(stride, output);
}
