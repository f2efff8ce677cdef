#pragma once
// Inside the WebP binding: the functions of libwebp that it calls, with the
// argument types of the library's published interface, and the table that
// InitLIBWEBP fills.

#include <cstddef>
#include <cstdint>

namespace Varno::Common::Raster::LibWEBP {

// WebPBitstreamFeatures of decoder interface version 0x0209: 40 bytes, of
// which the binding reads width, height and has-alpha.
struct TWebPBitstreamFeatures {
    int32_t Width;
    int32_t Height;
    int32_t HasAlpha;
    int32_t HasAnimation;
    int32_t Format;
    uint32_t Pad[5];
};
static_assert(sizeof(TWebPBitstreamFeatures) == 40, "libwebp's features record is 40 bytes");

inline constexpr int32_t kDecoderABIVersion = 0x0209;

using TWebPGetVersion = int32_t (*)();
using TWebPGetFeaturesInternal = int32_t (*)(const uint8_t* data, std::size_t size, TWebPBitstreamFeatures* features,
                                             int32_t version);
using TWebPDecodeBGRA = uint8_t* (*)(const uint8_t* data, std::size_t size, int32_t* width, int32_t* height);
using TWebPDecodeBGRInto = uint8_t* (*)(const uint8_t* data, std::size_t size, uint8_t* output, std::size_t outputSize,
                                        int32_t outputStride);
using TWebPEncodeLossless = std::size_t (*)(const uint8_t* pixels, int32_t width, int32_t height, int32_t stride,
                                            uint8_t** output);
using TWebPEncode = std::size_t (*)(const uint8_t* pixels, int32_t width, int32_t height, int32_t stride,
                                    float qualityFactor, uint8_t** output);
using TWebPFree = void (*)(void* buffer);

// What the picture class calls, copied out of the table under the lock.
struct TWebPCalls {
    TWebPGetFeaturesInternal GetFeaturesInternal = nullptr;
    TWebPDecodeBGRA DecodeBGRA = nullptr;
    TWebPDecodeBGRInto DecodeBGRInto = nullptr;
    TWebPEncodeLossless EncodeLosslessBGRA = nullptr;
    TWebPEncodeLossless EncodeLosslessBGR = nullptr;
    TWebPEncode EncodeBGRA = nullptr;
    TWebPEncode EncodeBGR = nullptr;
    TWebPFree Free = nullptr; // null: the library has no WebPFree
};

// The calls of the loaded library; raises when none is loaded.
TWebPCalls LoadedCalls();

// Releases a buffer the library handed out: WebPFree, or the system's
// release when the library has none (which may raise EOSError).
void ReleaseBuffer(const TWebPCalls& calls, void* buffer);

} // namespace Varno::Common::Raster::LibWEBP
