#pragma once
// Varno.Common.LibWEBP: WebP pictures through libwebp, which is loaded at
// run time from its own file, never linked: "libwebp.dll" on Windows (found
// by SearchForFile, x86-64 files only), "libwebp.so.7" elsewhere (the
// dynamic loader's search). The first TLibWEBPImage loads it; it stays
// loaded until DoneLIBWEBP.
//
// The binding calls only nine functions of the library, which it must have:
// WebPGetDecoderVersion, WebPGetEncoderVersion, WebPGetFeaturesInternal,
// WebPDecodeBGRA, WebPDecodeBGRInto, WebPEncodeLosslessBGRA,
// WebPEncodeLosslessBGR, WebPEncodeBGRA and WebPEncodeBGR; WebPFree when
// present. The other functions of the libwebp interface are looked up and
// kept (LIBWEBPFunctionLoaded), never called.
//
// Loading, unloading and the function table are guarded by one process-wide
// lock, so concurrent first uses load the library once. A picture object
// belongs to one thread at a time; decoding and encoding run on its thread.

#include <cstdint>
#include <string>

#include "foundation/core/Exception.h"
#include "foundation/streams/Stream.h"
#include "raster/webp/LibImage.h"

namespace Varno::Common::Raster {

// A failure that libwebp reported: the message, a line break, "Reason: " and
// the name of the call that failed.
class EWEBPException : public Exception {
public:
    EWEBPException(const std::string& message, const std::string& reason)
        : Exception(message + "\r\nReason: " + reason) {}
};

// The message of a libwebp status code ("Bitstream error (status: 3)", ...);
// empty for 0, "Unknown error (status: %d)" for codes outside 1 .. 7.
std::string WebPStatusMessage(int32_t status);
// Returns for status 0; raises EWEBPException(WebPStatusMessage(status), reason) otherwise.
void CheckWebPStatus(int32_t status, const std::string& reason);

// Loads the library once per process, under the lock:
//  - sends a kind 10 message "LoadLibrary": "Loading library \"%s\"" with the file;
//  - a file that cannot be loaded raises EOSError, and nothing stays loaded;
//  - looks up every function and sends a kind 0 message "LIBWEBP":
//    "Decoder version: %x.%x.%x (0x%x), encoder version: %x.%x.%x (0x%x)";
//  - a library that lacks one of the nine required functions raises
//    Exception "The LIBWEBP library \"%s\" does not contain required
//    functions." and is released again, so every later attempt starts over.
// Returns at once when the library is loaded.
void InitLIBWEBP();
// Unloads the library (functions and versions cleared); nothing when it is
// not loaded. The next TLibWEBPImage loads it again.
void DoneLIBWEBP() noexcept;
bool LIBWEBPLoaded();
// Whether the loaded library has the function of that name (false for a
// name the binding does not look up, or when nothing is loaded).
bool LIBWEBPFunctionLoaded(const char* name);
// The number of functions looked up (72).
int32_t LIBWEBPFunctionCount() noexcept;

// The file InitLIBWEBP loads (DefaultLibWEBPName unless replaced). Replacing
// it affects the next load only; for tests that bring their own library.
std::u16string GetLIBWEBPFileName();
std::u16string SetLIBWEBPFileName(std::u16string fileName);

// A WebP picture: colour samples blue, green, red (3 bytes a pixel, so
// ImageRowSize = 3 x Width) and, with alpha, an alpha plane of Width bytes
// a row. Every constructor loads the library first (InitLIBWEBP); its errors
// leave the constructor.
class TLibWEBPImage : public TLibImage {
public:
    // Create: an empty picture.
    TLibWEBPImage();
    // CreateBlank: width x height pixels, colour 0, alpha 255.
    TLibWEBPImage(uint32_t width, uint32_t height, bool hasAlpha);

    // Decodes the WebP picture that fills the stream: as many bytes as the
    // stream's size are read from its position (so the picture starts at 0;
    // otherwise "Stream read error"). A stream above the decoders' memory
    // limit, or a picture that would take more with it, is refused with
    // EPictureTooLarge before it is read or decoded. Failures:
    //  - the features cannot be read: EWEBPException with the status message,
    //    reason "WebPGetFeatures"; the picture stays empty;
    //  - width or height 0: an empty picture, no error;
    //  - decoding fails after the size is known: EWEBPException, reason
    //    "WebPDecodeBGRA" or "WebPDecodeBGRInto"; the size stays, so the
    //    raster keeps the (blank) partial picture.
    void LoadFromStream(Streams::TStream& stream) override;
    // Lossless WebP: SaveToStream(stream, true, 0).
    void SaveToStream(Streams::TStream& stream) override;
    // Lossy saving needs a quality factor from 0 to 100, else Exception
    // "Specified quality factor is incorrect - use values from [0..100]";
    // lossless saving ignores it. An encoder that gives nothing raises
    // EWEBPException "Out of memory or other error (input size %d)" with the
    // encoder's name as the reason.
    void SaveToStream(Streams::TStream& stream, bool lossless, float qualityFactor);

    // 32 bits with alpha, else 24; alpha 8 or 0.
    uint32_t GetPixelSize() const override { return HasAlpha() ? 32 : 24; }
    uint32_t GetAlphaPixelSize() const override { return HasAlpha() ? 8 : 0; }
    const char* GetFormatName() const override { return "WebP"; }
};

} // namespace Varno::Common::Raster
