// TRaster::LoadFromStream: the format chosen by the first two bytes, the
// decoder of the target for it, and the steps that take each format's
// pixels into panes. A decoder that fails once it knows the picture's size
// is reported as a debug message, and what it decoded is kept.

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <typeinfo>
#include <utility>

#include "diagnostics/DebugMessage.h"
#include "foundation/bytes/ByteOrder.h"
#include "foundation/core/Raise.h"
#include "foundation/core/TypeName.h"
#include "foundation/strings/Utf16.h"
#include "raster/Raster.h"
#include "raster/input/IconReader.h"
#include "raster/decoding/PictureLimits.h"
#include "raster/input/PlatformDecoders.h"
#include "raster/webp/LibWEBP.h"

namespace Varno::Common::Raster {

namespace {

// The first two bytes, read as a little-endian 16-bit value.
enum : uint16_t {
    kIcon = 0x0000,
    kGif = 0x4947,  // "GI"
    kTiff = 0x4949, // "II"; big-endian "MM" is not read
    kRiff = 0x4952, // "RI", WebP
    kBmp = 0x4D42,  // "BM"
    kPng = 0x5089,
    kJpeg = 0xD8FF,
};

constexpr uint8_t kApp14[2] = {0xFF, 0xEE};

// Blocks of a pane's size that a load holds at once beside its decoder (see
// TLoadPanes): a picture drawn into its pane through a bitmap takes two; a
// PNG or WebP picture with alpha its colour, opacity and background panes;
// the JPEG channel exchange the colour pane and the three channel panes.
constexpr int32_t kDrawnPanes = 2;
constexpr int32_t kAlphaPanes = 3;
constexpr int32_t kExchangedPanes = 4;

// Loads decoder from the stream, its picture refused unless it fits the
// memory limit beside paneBlocks panes; an error after the size is known
// becomes a kind 2 debug message, any other propagates.
void LoadWithDecoder(IPictureDecoder& decoder, Streams::TStream& stream, const char* title, int32_t paneBlocks) {
    const TLoadPanes panes(paneBlocks);
    try {
        decoder.LoadFromStream(stream);
    } catch (const std::exception& error) {
        if (decoder.GetWidth() == 0 || decoder.GetHeight() == 0) throw;
        DebugTools::SendDebugMessage(
            2, Strings::Utf8ToUtf16Lenient(title),
            Strings::Utf8ToUtf16Lenient(WithoutNamespaces(DemangledTypeName(typeid(error))) + ": " + error.what()));
    }
}

[[noreturn]] void RefuseSignature(uint16_t signature, int64_t streamSize) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(signature));
    Raise(Exception(std::string("Invalid image format.\r\nSignature: ") + hex +
                    ", StreamSize: " + std::to_string(streamSize)));
}

} // namespace

const char* PartialDecodeTitle(TPlatformPicture format) {
    switch (format) {
    case TPlatformPicture::ppBitmap: return "Bitmap.Load error";
    case TPlatformPicture::ppPng: return "PngImage.Load error";
    case TPlatformPicture::ppJpeg: return "JPEGImage.Load error";
    case TPlatformPicture::ppGif: return "GIFImage.Load error";
    case TPlatformPicture::ppTiff: break;
    }
    return "WICImage.Load error";
}

void TRaster::LoadFromStream(Streams::TStream& Stream) {
    ReleasePanes();
    FWidth = 0;
    FHeight = 0;
    const int64_t size = Stream.GetSize();
    if (size < 2) return;
    uint8_t first[2];
    Stream.ReadBuffer(first, 2);
    Stream.Seek(-2, Streams::TSeekOrigin::soCurrent);
    const auto signature = Bytes::LoadLittle<uint16_t>(first);

    TPlatformPicture format = TPlatformPicture::ppBitmap;
    switch (signature) {
    case kIcon: LoadIconFromStream(*this, Stream); return;
    case kPng: LoadPngFromStream(Stream); return;
    case kJpeg: LoadJpegFromStream(Stream); return;
    case kRiff: LoadWebPFromStream(Stream); return;
    case kGif: format = TPlatformPicture::ppGif; break;
    case kTiff: format = TPlatformPicture::ppTiff; break;
    case kBmp: format = TPlatformPicture::ppBitmap; break;
    default: RefuseSignature(signature, size);
    }
    const auto decoder = CreatePlatformDecoder(format);
    LoadWithDecoder(*decoder, Stream, PartialDecodeTitle(format), kDrawnPanes);
    SetSize(decoder->GetWidth(), decoder->GetHeight(), false);
    LoadPaneFromGraphic(rpRGB, *decoder);
}

void TRaster::LoadPngFromStream(Streams::TStream& Stream) {
    const auto decoder = CreatePlatformPngDecoder();
    // Grey and palette pictures are drawn (two blocks); with alpha three panes.
    LoadWithDecoder(*decoder, Stream, PartialDecodeTitle(TPlatformPicture::ppPng), kAlphaPanes);
    SetSize(decoder->GetWidth(), decoder->GetHeight(), false);
    InitPane(rpRGB);
    const int32_t colorType = decoder->GetColorType();
    const auto pixelBytes = 3 * static_cast<size_t>(FWidth);
    if (colorType == 2) {
        for (int32_t row = 0; row < FHeight; ++row)
            std::memcpy(PaneRow(rpRGB, row), decoder->ColorRow(row), pixelBytes);
        return;
    }
    if (colorType != 4 && colorType != 6) {
        LoadPaneFromGraphic(rpRGB, *decoder);
        return;
    }
    InitPane(rpAlpha);
    InitPane(rpBetha);
    bool greySeen = false;
    for (int32_t row = 0; row < FHeight; ++row) {
        const uint8_t* samples = decoder->ColorRow(row);
        const uint8_t* alphaSamples = decoder->AlphaRow(row);
        uint8_t* colour = PaneRow(rpRGB, row);
        uint8_t* alpha = PaneRow(rpAlpha, row);
        if (colorType == 6) std::memcpy(colour, samples, pixelBytes);
        for (size_t x = 0; x < static_cast<size_t>(FWidth); ++x) {
            if (colorType == 4 && samples[x] != 0) {
                colour[3 * x] = colour[3 * x + 1] = colour[3 * x + 2] = samples[x];
                greySeen = true;
            }
            const uint8_t a = alphaSamples != nullptr ? alphaSamples[x] : 255;
            alpha[3 * x] = alpha[3 * x + 1] = alpha[3 * x + 2] = a;
        }
    }
    // A picture drawn only by its alpha in black becomes white with inverted opacity.
    if (colorType == 4 && !greySeen) {
        RunRows(&TRaster::InvertRows, rpRGB);
        RunRows(&TRaster::InvertRows, rpAlpha);
    }
}

void TRaster::LoadJpegFromStream(Streams::TStream& Stream) {
    // The first marker after the start of image: an application-14 (Adobe)
    // segment there means red and blue are exchanged.
    const int64_t start = Stream.GetPosition();
    uint8_t marker[2] = {};
    Stream.Seek(start + 2, Streams::TSeekOrigin::soBeginning);
    Stream.Read(marker, 2);
    Stream.Seek(start, Streams::TSeekOrigin::soBeginning);
    const bool exchange = marker[0] == kApp14[0] && marker[1] == kApp14[1];

    const auto decoder = CreatePlatformDecoder(TPlatformPicture::ppJpeg);
    LoadWithDecoder(*decoder, Stream, PartialDecodeTitle(TPlatformPicture::ppJpeg),
                    exchange ? kExchangedPanes : kDrawnPanes);
    SetSize(decoder->GetWidth(), decoder->GetHeight(), false);
    LoadPaneFromGraphic(rpRGB, *decoder);
    if (!exchange) return;
    SplitRGBPanes();
    std::swap(FPanes[rpR], FPanes[rpB]);
    ForRowRanges(&TRaster::MergeRows, this, FHeight);
}

void TRaster::LoadWebPFromStream(Streams::TStream& Stream) {
    // Creating the picture loads libwebp; a library that cannot be had raises here.
    TLibWEBPImage decoder;
    LoadWithDecoder(decoder, Stream, "WEBPImage.Load error", kAlphaPanes);
    SetSize(decoder.GetWidth(), decoder.GetHeight(), false);
    if (!HasImage()) return; // a WebP picture of width or height 0 is empty, not an error
    InitPane(rpRGB);
    const auto pixelBytes = 3 * static_cast<size_t>(FWidth);
    const bool alpha = decoder.HasAlpha();
    if (alpha) {
        InitPane(rpAlpha);
        InitPane(rpBetha);
    }
    for (int32_t row = 0; row < FHeight; ++row) {
        std::memcpy(PaneRow(rpRGB, row), decoder.GetScanline(row), pixelBytes);
        if (!alpha) continue;
        const uint8_t* samples = decoder.GetAlphaScanline(row);
        uint8_t* opacity = PaneRow(rpAlpha, row);
        for (size_t x = 0; x < static_cast<size_t>(FWidth); ++x)
            opacity[3 * x] = opacity[3 * x + 1] = opacity[3 * x + 2] = samples[x];
    }
}

} // namespace Varno::Common::Raster
