// The Windows decoders of BMP, PNG, JPEG, GIF and TIFF: the Windows Imaging
// Component, with the container's own decoder for each format.
//
// A load reads the rest of the stream into memory (the stream is left at its
// end), decodes frame 0 through a converter to 32-bit BGRA (straight alpha;
// 16-bit and palette samples become 8-bit there) and keeps the samples its
// format has (grey or blue-green-red, alpha where the format can carry it),
// so drawing and the PNG rows need no COM. COM is initialised for the load
// when the calling thread has not done it (multithreaded), and left as it was.
// The size stands once the samples are allocated; a failure after that keeps
// it, with the rows that could be copied (the others zero). A PNG whose
// header is whole keeps the header's size whatever fails after it.

#include <wincodec.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/bytes/ByteOrder.h"
#include "foundation/core/Exception.h"
#include "foundation/core/Raise.h"
#include "raster/input/DecodedPicture.h"
#include "raster/input/PlatformDecoders.h"
#include "raster/decoding/PictureLimits.h"
#include "raster/decoding/FormatText.h"

namespace Varno::Common::Raster {

namespace {

// Owns one COM interface pointer.
template <typename T>
class TComPtr {
public:
    TComPtr() = default;
    ~TComPtr() {
        if (FPointer != nullptr) FPointer->Release();
    }
    TComPtr(const TComPtr&) = delete;
    TComPtr& operator=(const TComPtr&) = delete;
    T* operator->() const noexcept { return FPointer; }
    T* Get() const noexcept { return FPointer; }
    T** Out() noexcept { return &FPointer; }

private:
    T* FPointer = nullptr;
};

class TComInitialization {
public:
    TComInitialization() : FResult(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    // RPC_E_CHANGED_MODE: the thread has its apartment already and keeps it.
    ~TComInitialization() {
        if (SUCCEEDED(FResult)) CoUninitialize();
    }
    TComInitialization(const TComInitialization&) = delete;
    TComInitialization& operator=(const TComInitialization&) = delete;

private:
    HRESULT FResult;
};

struct TFormatInfo {
    const GUID* Container;
    const char* Name;
};

TFormatInfo FormatInfo(TPlatformPicture format) {
    switch (format) {
    case TPlatformPicture::ppBitmap: return {&GUID_ContainerFormatBmp, "BMP"};
    case TPlatformPicture::ppPng: return {&GUID_ContainerFormatPng, "PNG"};
    case TPlatformPicture::ppJpeg: return {&GUID_ContainerFormatJpeg, "JPEG"};
    case TPlatformPicture::ppGif: return {&GUID_ContainerFormatGif, "GIF"};
    case TPlatformPicture::ppTiff: return {&GUID_ContainerFormatTiff, "TIFF"};
    }
    return {&GUID_ContainerFormatBmp, "BMP"};
}

// The PNG colour type is the IHDR's byte 25 of the file; WIC reports grey
// with alpha as BGRA, so it cannot tell 4 from 6 itself.
int32_t PngColorType(const std::vector<uint8_t>& data) {
    static const uint8_t kIhdr[16] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    if (data.size() < 26 || std::memcmp(data.data(), kIhdr, sizeof kIhdr) != 0) return -1;
    return data[25];
}

// The samples a format keeps: channels (1 grey, 3 blue-green-red) and alpha.
struct TSampleLayout {
    int32_t Channels;
    TAlphaKind Alpha;
};

TSampleLayout SampleLayout(TPlatformPicture format, int32_t pngColorType) {
    switch (format) {
    case TPlatformPicture::ppBitmap:
    case TPlatformPicture::ppJpeg: return {3, TAlphaKind::akNone};
    case TPlatformPicture::ppGif:
    case TPlatformPicture::ppTiff: return {3, TAlphaKind::akStraight};
    case TPlatformPicture::ppPng: break;
    }
    switch (pngColorType) {
    case 0: return {1, TAlphaKind::akNone};
    case 2: return {3, TAlphaKind::akNone};
    case 4: return {1, TAlphaKind::akStraight};
    default: return {3, TAlphaKind::akStraight}; // 6, and palettes with their transparency
    }
}

class TWicDecoder final : public TSampledDecoder<IPngDecoder> {
public:
    explicit TWicDecoder(TPlatformPicture format) : FFormat(format) {}

    void LoadFromStream(Streams::TStream& stream) override {
        FPicture.Clear();
        FColorType = -1;
        const std::vector<uint8_t> data = ReadRest(stream);
        if (FFormat == TPlatformPicture::ppPng) FColorType = PngColorType(data);
        try {
            Decode(data);
        } catch (const EPictureTooLarge&) {
            throw;
        } catch (const EInvalidGraphic&) {
            // A PNG's size is in its header, ahead of the data that failed
            // (some decoders of WIC read all of it before giving the frame).
            if (FFormat == TPlatformPicture::ppPng && FPicture.GetWidth() == 0 && FColorType >= 0) {
                const int64_t width = Bytes::LoadBig<uint32_t>(data.data() + 16);
                const int64_t height = Bytes::LoadBig<uint32_t>(data.data() + 20);
                const TSampleLayout layout = SampleLayout(FFormat, FColorType);
                if (width > 0 && height > 0)
                    FPicture.Allocate(FormatInfo(FFormat).Name, width, height, layout.Channels, layout.Alpha);
            }
            throw;
        }
    }

    int32_t GetColorType() const override { return FColorType; }
    const uint8_t* ColorRow(int32_t y) const override { return FPicture.SampleRow(y); }
    const uint8_t* AlphaRow(int32_t y) const override { return FPicture.AlphaSamples(y); }

private:
    void Decode(const std::vector<uint8_t>& data) {
        TComInitialization com;
        TComPtr<IWICImagingFactory> factory;
        Check(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                               reinterpret_cast<void**>(factory.Out())),
              "CoCreateInstance(CLSID_WICImagingFactory)");
        TComPtr<IWICStream> memory;
        Check(factory->CreateStream(memory.Out()), "CreateStream");
        // WIC only reads the block; the cast drops const for its signature.
        Check(memory->InitializeFromMemory(const_cast<BYTE*>(data.data()), static_cast<DWORD>(data.size())),
              "InitializeFromMemory");
        TComPtr<IWICBitmapDecoder> decoder;
        Check(factory->CreateDecoder(*FormatInfo(FFormat).Container, nullptr, decoder.Out()), "CreateDecoder");
        Check(decoder->Initialize(memory.Get(), WICDecodeMetadataCacheOnDemand), "Initialize");
        TComPtr<IWICBitmapFrameDecode> frame;
        Check(decoder->GetFrame(0, frame.Out()), "GetFrame");
        UINT width = 0;
        UINT height = 0;
        Check(frame->GetSize(&width, &height), "GetSize");
        TComPtr<IWICFormatConverter> converter;
        Check(factory->CreateFormatConverter(converter.Out()), "CreateFormatConverter");
        Check(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                    WICBitmapPaletteTypeCustom),
              "IWICFormatConverter::Initialize");

        // The converter's BGRA pixels are the decoder's buffer beside the samples.
        const TSampleLayout layout = SampleLayout(FFormat, FColorType);
        const int64_t bgraBytes = int64_t{width} * int64_t{height} * 4;
        FPicture.Allocate(FormatInfo(FFormat).Name, width, height, layout.Channels, layout.Alpha,
                          width <= 0x7FFFFFFF && height <= 0x7FFFFFFF ? bgraBytes : 0);
        // From here the size stands, also when the pixels cannot all be had.
        std::vector<uint8_t> bgra(static_cast<std::size_t>(bgraBytes), 0);
        const UINT stride = width * 4;
        const HRESULT result = converter->CopyPixels(nullptr, stride, static_cast<UINT>(bgra.size()), bgra.data());
        if (FAILED(result)) {
            // Keep what the decoder can still give, row by row, up to the first bad row.
            for (UINT row = 0; row < height; ++row) {
                const WICRect rect{0, static_cast<INT>(row), static_cast<INT>(width), 1};
                if (FAILED(converter->CopyPixels(&rect, stride, stride, bgra.data() + std::size_t{row} * stride)))
                    break;
            }
        }
        TakeSamples(bgra);
        Check(result, "CopyPixels");
    }

    // BGRA into the samples: grey is the blue of a grey pixel.
    void TakeSamples(const std::vector<uint8_t>& bgra) {
        const auto width = static_cast<std::size_t>(FPicture.GetWidth());
        const auto channels = static_cast<std::size_t>(FPicture.Channels());
        const bool alpha = FPicture.AlphaKind() != TAlphaKind::akNone;
        for (int32_t y = 0; y < FPicture.GetHeight(); ++y) {
            const uint8_t* source = bgra.data() + static_cast<std::size_t>(y) * width * 4;
            uint8_t* samples = FPicture.SampleRow(y);
            uint8_t* opacity = alpha ? FPicture.AlphaSamples(y) : nullptr;
            for (std::size_t x = 0; x < width; ++x) {
                std::memcpy(samples + x * channels, source + 4 * x, channels);
                if (opacity != nullptr) opacity[x] = source[4 * x + 3];
            }
        }
    }

    static std::vector<uint8_t> ReadRest(Streams::TStream& stream) {
        const int64_t rest = stream.GetSize() - stream.GetPosition();
        // WIC takes a block of at most 32 bits' size.
        if (rest > GetDecoderMemoryLimit() || rest > int64_t{0xFFFFFFFF})
            Raise(EPictureTooLarge(
                FormatText("A picture stream of %lld bytes is above the decoders' limit of %lld bytes.",
                           static_cast<long long>(rest), static_cast<long long>(GetDecoderMemoryLimit()))));
        std::vector<uint8_t> data(rest > 0 ? static_cast<std::size_t>(rest) : 0);
        stream.ReadBuffer(data.data(), static_cast<int64_t>(data.size()));
        return data;
    }

    // A decoder that cannot be had is a failure of the system; the others are
    // a picture that cannot be decoded.
    void Check(HRESULT result, const char* step) const {
        if (SUCCEEDED(result)) return;
        const std::string message =
            FormatText("The %s picture cannot be decoded: %s failed (HRESULT 0x%08lX).", FormatInfo(FFormat).Name, step,
                       static_cast<unsigned long>(static_cast<uint32_t>(result)));
        if (std::strncmp(step, "CoCreateInstance", 16) == 0) Raise(EOleSysError(message, static_cast<int32_t>(result)));
        Raise(EInvalidGraphic(message));
    }

    TPlatformPicture FFormat;
    int32_t FColorType = -1;
};

} // namespace

std::unique_ptr<IPictureDecoder> CreatePlatformDecoder(TPlatformPicture format) {
    return std::make_unique<TWicDecoder>(format);
}

std::unique_ptr<IPngDecoder> CreatePlatformPngDecoder() {
    return std::make_unique<TWicDecoder>(TPlatformPicture::ppPng);
}

} // namespace Varno::Common::Raster
