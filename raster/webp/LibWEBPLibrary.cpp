// The library state of the WebP binding: one loaded libwebp per process, its
// function table and versions, behind one lock.

#include <array>
#include <cstring>
#include <mutex>
#include <string_view>

#include "diagnostics/DebugMessage.h"
#include "foundation/core/Raise.h"
#include "foundation/strings/Utf16.h"
#include "raster/decoding/FormatText.h"
#include "raster/webp/LibWEBP.h"
#include "raster/webp/LibWEBPLibrary.h"
#include "raster/webp/platform/DynamicLibrary.h"

namespace Varno::Common::Raster {

namespace {

using DynamicLibrary::TLibraryFunction;
using DynamicLibrary::TLibraryHandle;

// The functions of the libwebp interface, from WebPMalloc to WebPEncode.
constexpr std::array<const char*, 72> kFunctionNames = {
    "WebPMalloc", "WebPFree",
    // Decoding.
    "WebPGetDecoderVersion", "WebPGetInfo", "WebPDecodeRGBA", "WebPDecodeARGB", "WebPDecodeBGRA", "WebPDecodeRGB",
    "WebPDecodeBGR", "WebPDecodeYUV", "WebPDecodeRGBAInto", "WebPDecodeARGBInto", "WebPDecodeBGRAInto",
    "WebPDecodeRGBInto", "WebPDecodeBGRInto", "WebPDecodeYUVInto", "WebPInitDecBufferInternal", "WebPFreeDecBuffer",
    // Incremental decoding.
    "WebPINewDecoder", "WebPINewRGB", "WebPINewYUVA", "WebPINewYUV", "WebPIDelete", "WebPIAppend", "WebPIUpdate",
    "WebPIDecGetRGB", "WebPIDecGetYUVA", "WebPIDecodedArea",
    // Decoder configuration.
    "WebPGetFeaturesInternal", "WebPInitDecoderConfigInternal", "WebPIDecode", "WebPDecode",
    // Encoding.
    "WebPGetEncoderVersion", "WebPEncodeRGB", "WebPEncodeBGR", "WebPEncodeRGBA", "WebPEncodeBGRA",
    "WebPEncodeLosslessRGB", "WebPEncodeLosslessBGR", "WebPEncodeLosslessRGBA", "WebPEncodeLosslessBGRA",
    // Encoder configuration and the memory writer.
    "WebPConfigInitInternal", "WebPConfigLosslessPreset", "WebPValidateConfig", "WebPMemoryWriterInit",
    "WebPMemoryWriterClear", "WebPMemoryWrite",
    // Pictures.
    "WebPPictureInitInternal", "WebPPictureAlloc", "WebPPictureFree", "WebPPictureCopy", "WebPPlaneDistortion",
    "WebPPictureDistortion", "WebPPictureCrop", "WebPPictureView", "WebPPictureIsView", "WebPPictureRescale",
    "WebPPictureImportRGB", "WebPPictureImportRGBA", "WebPPictureImportRGBX", "WebPPictureImportBGR",
    "WebPPictureImportBGRA", "WebPPictureImportBGRX", "WebPPictureARGBToYUVA", "WebPPictureARGBToYUVADithered",
    "WebPPictureSharpARGBToYUVA", "WebPPictureSmartARGBToYUVA", "WebPPictureYUVAToARGB", "WebPCleanupTransparentArea",
    "WebPPictureHasTransparency", "WebPBlendAlpha", "WebPEncode"};

// Each name here must also stand in kFunctionNames: InitLIBWEBP indexes the table with
// IndexOf(name) unchecked, and a name missing there would give 72, one past the last slot.
// WebPFree is left out because ReleaseBuffer has another way when it is null.
constexpr std::array<const char*, 9> kRequiredNames = {
    "WebPGetDecoderVersion",  "WebPGetEncoderVersion", "WebPGetFeaturesInternal", "WebPDecodeBGRA", "WebPDecodeBGRInto",
    "WebPEncodeLosslessBGRA", "WebPEncodeLosslessBGR", "WebPEncodeBGRA",          "WebPEncodeBGR"};

// Compares the text of the names, not their addresses, so a caller's own string finds its slot.
// The result 72, the size of the table, means "not found"; name must not be null, since the
// comparison reads it up to its terminator.
constexpr std::size_t IndexOf(const char* name) {
    for (std::size_t i = 0; i < kFunctionNames.size(); ++i)
        if (std::string_view(kFunctionNames[i]) == name) return i;
    return kFunctionNames.size();
}

// Handle decides whether a library counts as loaded. The members change only under Lock, so a
// half-filled table is not seen by the functions that take it.
struct TLibraryState {
    std::mutex Lock;
    TLibraryHandle Handle = nullptr;
    // Slot i belongs to kFunctionNames[i]; it is null when the library lacks that function or
    // nothing is loaded.
    std::array<TLibraryFunction, kFunctionNames.size()> Functions{};
    int32_t DecoderVersion = 0;
    int32_t EncoderVersion = 0;
    // Survives Release, so a reload after DoneLIBWEBP looks for the same file.
    std::u16string FileName = DynamicLibrary::DefaultLibWEBPName();

    // T must be the exact pointer type of the named function, since the cast from the generic
    // pointer checks nothing. The name must be one of kFunctionNames, because the index is used
    // without a range test.
    template <typename T>
    T Function(const char* name) const {
        return reinterpret_cast<T>(Functions[IndexOf(name)]);
    }

    // Under the lock.
    void Release() noexcept {
        // The table is emptied before the library is unmapped, so it holds no address into freed
        // code. With Handle null only the clearing happens, which lets DoneLIBWEBP call this
        // without asking first.
        Functions.fill(nullptr);
        DecoderVersion = 0;
        EncoderVersion = 0;
        if (Handle != nullptr) DynamicLibrary::FreeLibraryFile(Handle);
        Handle = nullptr;
    }
};

// Never destroyed: a picture freed during the process's exit still finds it.
TLibraryState& State() {
    // Built by the first call; the language makes threads that arrive at the same moment wait for
    // that one construction.
    static TLibraryState* state = new TLibraryState();
    return *state;
}

std::u16string U16(const std::string& text) { return Strings::Utf8ToUtf16Lenient(text); }

// One byte per part, each printed in hexadecimal: 0x010302 gives "1.3.2 (0x10302)", and a middle
// part of 10 would show as "a". A version left at 0 prints "0.0.0 (0x0)".
std::string VersionText(int32_t version) {
    const auto v = static_cast<uint32_t>(version);
    return FormatText("%x.%x.%x (0x%x)", (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF, v);
}

} // namespace

std::string WebPStatusMessage(int32_t status) {
    switch (status) {
    case 0: return {};
    case 1: return FormatText("Out of memory (status: %d)", status);
    case 2: return FormatText("Invalid param (status: %d)", status);
    case 3: return FormatText("Bitstream error (status: %d)", status);
    case 4: return FormatText("Unsupported feature (status: %d)", status);
    case 5: return FormatText("Suspended (status: %d)", status);
    case 6: return FormatText("User abort (status: %d)", status);
    case 7: return FormatText("Not enought data (status: %d)", status);
    default: return FormatText("Unknown error (status: %d)", status);
    }
}

void CheckWebPStatus(int32_t status, const std::string& reason) {
    if (status != 0) Raise(EWEBPException(WebPStatusMessage(status), reason));
}

void InitLIBWEBP() {
    TLibraryState& state = State();
    // Held to the end of the function, so a second thread waits here and, after a successful load,
    // returns at the next test. std::mutex is not recursive: nothing called below, the debug
    // message included, may come back on this thread into a function that takes the lock.
    std::lock_guard<std::mutex> guard(state.Lock);
    if (state.Handle != nullptr) return;

    const std::u16string path = DynamicLibrary::LocateLibrary(state.FileName);
    DebugTools::SendDebugMessage(10, u"LoadLibrary", u"Loading library \"" + path + u"\"");
    // When this raises, the assignment does not happen: Handle stays null and the next call tries
    // again.
    state.Handle = DynamicLibrary::LoadLibraryFile(path);

    // A missing function is no error yet; it leaves a null slot, judged after the versions have
    // been reported.
    for (std::size_t i = 0; i < kFunctionNames.size(); ++i)
        state.Functions[i] = DynamicLibrary::LibraryFunction(state.Handle, kFunctionNames[i]);
    // The required names are not checked yet, so either version function can still be null here;
    // its version then stays 0.
    if (const auto version = state.Function<LibWEBP::TWebPGetVersion>("WebPGetDecoderVersion"))
        state.DecoderVersion = version();
    if (const auto version = state.Function<LibWEBP::TWebPGetVersion>("WebPGetEncoderVersion"))
        state.EncoderVersion = version();
    DebugTools::SendDebugMessage(0, u"LIBWEBP",
                                 U16("Decoder version: " + VersionText(state.DecoderVersion) +
                                     ", encoder version: " + VersionText(state.EncoderVersion)));

    for (const char* name : kRequiredNames) {
        if (state.Functions[IndexOf(name)] == nullptr) {
            // Must come before the raise: with Handle left set, the next call would return at once
            // and treat the incomplete library as loaded. The message uses the local path, which
            // Release does not touch.
            state.Release();
            Raise(Exception("The LIBWEBP library \"" + Strings::Utf16ToUtf8(path) +
                            "\" does not contain required functions."));
        }
    }
}

// The lock does not cover calls made through a TWebPCalls copied out earlier, and that copy keeps
// its old addresses. No decoding or encoding may be running, and no library buffer be waiting for
// release, when this is called.
void DoneLIBWEBP() noexcept {
    TLibraryState& state = State();
    std::lock_guard<std::mutex> guard(state.Lock);
    state.Release();
}

bool LIBWEBPLoaded() {
    TLibraryState& state = State();
    std::lock_guard<std::mutex> guard(state.Lock);
    return state.Handle != nullptr;
}

bool LIBWEBPFunctionLoaded(const char* name) {
    TLibraryState& state = State();
    std::lock_guard<std::mutex> guard(state.Lock);
    const std::size_t index = IndexOf(name);
    // The range test has to stand first, as an unknown name gives index 72. Handle needs no look,
    // because Release leaves every slot null.
    return index < kFunctionNames.size() && state.Functions[index] != nullptr;
}

int32_t LIBWEBPFunctionCount() noexcept { return static_cast<int32_t>(kFunctionNames.size()); }

std::u16string GetLIBWEBPFileName() {
    TLibraryState& state = State();
    std::lock_guard<std::mutex> guard(state.Lock);
    return state.FileName;
}

std::u16string SetLIBWEBPFileName(std::u16string fileName) {
    TLibraryState& state = State();
    std::lock_guard<std::mutex> guard(state.Lock);
    // After the swap the parameter holds the former name, which is returned; a test can pass it
    // back later to restore it. A library already loaded stays until DoneLIBWEBP.
    std::swap(state.FileName, fileName);
    return fileName;
}

namespace LibWEBP {

// Hands out a copy so that the lock is free again before the picture class decodes or encodes, and
// threads do not wait for each other's pictures. After a successful InitLIBWEBP only Free can be
// null, the other seven being required names.
TWebPCalls LoadedCalls() {
    TLibraryState& state = State();
    std::lock_guard<std::mutex> guard(state.Lock);
    if (state.Handle == nullptr) Raise(Exception("The LIBWEBP library is not loaded."));
    TWebPCalls calls;
    calls.GetFeaturesInternal = state.Function<TWebPGetFeaturesInternal>("WebPGetFeaturesInternal");
    calls.DecodeBGRA = state.Function<TWebPDecodeBGRA>("WebPDecodeBGRA");
    calls.DecodeBGRInto = state.Function<TWebPDecodeBGRInto>("WebPDecodeBGRInto");
    calls.EncodeLosslessBGRA = state.Function<TWebPEncodeLossless>("WebPEncodeLosslessBGRA");
    calls.EncodeLosslessBGR = state.Function<TWebPEncodeLossless>("WebPEncodeLosslessBGR");
    calls.EncodeBGRA = state.Function<TWebPEncode>("WebPEncodeBGRA");
    calls.EncodeBGR = state.Function<TWebPEncode>("WebPEncodeBGR");
    calls.Free = state.Function<TWebPFree>("WebPFree");
    return calls;
}

void ReleaseBuffer(const TWebPCalls& calls, void* buffer) {
    if (buffer == nullptr) return;
    // The buffer must come from the same library as calls, since the memory goes back to that
    // library's allocator.
    if (calls.Free != nullptr)
        calls.Free(buffer);
    else
        DynamicLibrary::ReleaseLibraryMemory(buffer);
}

} // namespace LibWEBP

} // namespace Varno::Common::Raster
