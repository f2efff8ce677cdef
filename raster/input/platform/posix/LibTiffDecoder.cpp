// TIFF through libtiff's RGBA interface (any photometric libtiff converts),
// the first directory only. libtiff reads through the stream with offsets
// counted from where the picture begins; its messages go into the error.

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "foundation/core/Raise.h"
#include "raster/input/DecodedPicture.h"
#include "raster/decoding/PictureLimits.h"
#include "raster/input/platform/posix/PosixDecoders.h"

namespace Varno::Common::Raster {

namespace {

// Decodes a TIFF into blue-green-red samples, already multiplied by alpha, and an opacity plane.
// LoadFromStream opens libtiff on callbacks that receive this job as their handle, checks the size
// and whether libtiff can convert the picture, reads it whole into 32-bit pixels and splits those
// into the planes. Callbacks store a stream exception in StreamFailure and return a failure value,
// since it must not pass through C code; Fail rethrows it. Start has to be set before the file is
// opened, because OnSeek and OnSize count from it.
struct TTiffJob {
    Streams::TStream* Stream = nullptr;
    int64_t Start = 0;
    std::exception_ptr StreamFailure;
    std::string Message;
};

TTiffJob& JobOf(thandle_t handle) { return *static_cast<TTiffJob*>(handle); }

int OnError(TIFF*, void* data, const char* module, const char* format, va_list arguments) {
    auto& job = *static_cast<TTiffJob*>(data);
    char text[512];
    // Longer messages are cut to 511 characters.
    std::vsnprintf(text, sizeof text, format, arguments);
    // The first error is the cause; later ones follow from it.
    if (job.Message.empty()) job.Message = std::string(module != nullptr ? module : "TIFF") + ": " + text;
    // Nonzero marks the message as handled, so libtiff does not pass it on to its global handler.
    return 1;
}

int OnWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1; // tags libtiff does not know, and the like: not errors
}

// A count below the one asked for is a read error to libtiff. Once a failure is stored, further
// reads return 0 without touching the stream.
tmsize_t OnRead(thandle_t handle, void* buffer, tmsize_t count) {
    TTiffJob& job = JobOf(handle);
    if (job.StreamFailure || count <= 0) return 0;
    try {
        return static_cast<tmsize_t>(ReadUpTo(*job.Stream, buffer, count));
    } catch (...) {
        job.StreamFailure = std::current_exception();
        return 0;
    }
}

tmsize_t OnWrite(thandle_t, void*, tmsize_t) { return 0; }

toff_t OnSeek(thandle_t handle, toff_t offset, int whence) {
    TTiffJob& job = JobOf(handle);
    if (job.StreamFailure) return static_cast<toff_t>(-1);
    try {
        // toff_t is unsigned here; the cast gives a backward move from the current position or the
        // end its sign back.
        const auto delta = static_cast<int64_t>(offset);
        const int64_t base = whence == SEEK_SET   ? job.Start
                             : whence == SEEK_CUR ? job.Stream->GetPosition()
                                                  : job.Stream->GetSize();
        int64_t target = 0;
        // A lying offset must not wrap around to a position of its own.
        if (__builtin_add_overflow(base, delta, &target) || target < job.Start) return static_cast<toff_t>(-1);
        // libtiff sees offsets without Start: with Start 100, a seek to 8 moves the stream to 108
        // and returns 8.
        return static_cast<toff_t>(job.Stream->Seek(target, Streams::TSeekOrigin::soBeginning) - job.Start);
    } catch (...) {
        job.StreamFailure = std::current_exception();
        return static_cast<toff_t>(-1);
    }
}

// The stream belongs to the caller and stays open when the TIFF handle is closed.
int OnClose(thandle_t) { return 0; }

// The size counts from Start as well: a stream of 1000 bytes with the picture at 100 gives 900. A
// start beyond the end gives 0, not a huge unsigned value.
toff_t OnSize(thandle_t handle) {
    TTiffJob& job = JobOf(handle);
    try {
        const int64_t size = job.Stream->GetSize() - job.Start;
        return static_cast<toff_t>(size > 0 ? size : 0);
    } catch (...) {
        job.StreamFailure = std::current_exception();
        return 0;
    }
}

// 0 says that mapping is not possible, which leaves libtiff with OnRead.
int OnMap(thandle_t, void**, toff_t*) { return 0; }
void OnUnmap(thandle_t, void*, toff_t) {}

// The stream's exception comes first, then libtiff's first message, and the fallback only when
// neither exists.
[[noreturn]] void Fail(const TTiffJob& job, const char* fallback) {
    if (job.StreamFailure) std::rethrow_exception(job.StreamFailure);
    Raise(EInvalidGraphic("Invalid TIFF file: " + (job.Message.empty() ? std::string(fallback) : job.Message) + "."));
}

class TLibTiffDecoder final : public TSampledDecoder<IPictureDecoder> {
public:
    void LoadFromStream(Streams::TStream& stream) override;
};

void TLibTiffDecoder::LoadFromStream(Streams::TStream& stream) {
    FPicture.Clear();
    TTiffJob job;
    job.Stream = &stream;
    job.Start = stream.GetPosition();
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr) Raise(EOutOfMemory("Out of memory for a TIFF reader"));
    // Limits each single allocation of libtiff, so an oversized block claimed by the file ends in
    // an error. It must be set before the open, which copies the options.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(GetDecoderMemoryLimit()));
    TIFFOpenOptionsSetErrorHandlerExtR(options, &OnError, &job);
    TIFFOpenOptionsSetWarningHandlerExtR(options, &OnWarning, &job);
    // "m": no memory mapping, everything through the stream.
    TIFF* tiff = TIFFClientOpenExt("stream", "rm", &job, &OnRead, &OnWrite, &OnSeek, &OnClose, &OnSize, &OnMap,
                                   &OnUnmap, options);
    // The open has taken its copy, so the options are freed at once, also when it failed.
    TIFFOpenOptionsFree(options);
    if (tiff == nullptr) Fail(job, "the file cannot be opened");
    // Declared after job, so the handle is closed while the job its callbacks use still exists.
    struct TClose {
        TIFF* Tiff;
        ~TClose() { TIFFClose(Tiff); }
    } close{tiff};

    uint32_t width = 0;
    uint32_t height = 0;
    if (TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) != 1 || TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) != 1)
        Fail(job, "the picture size is missing");
    char reason[1024] = {};
    if (TIFFRGBAImageOK(tiff, reason) != 1) Fail(job, reason);
    const int64_t pixels = int64_t{width} * height;
    FPicture.Allocate("TIFF", width, height, 3, TAlphaKind::akPremultiplied, 4 * pixels);
    // libtiff's RGBA rows: one 32-bit value per pixel, red in the low byte, alpha multiplied in.
    std::vector<uint32_t> rgba(static_cast<size_t>(pixels));
    // Row 0 is asked for as the top row, where libtiff's plain call would start at the bottom. The
    // last argument stops the reading at the first error; the result is checked only after the
    // pixels are moved.
    const int complete = TIFFReadRGBAImageOriented(tiff, width, height, rgba.data(), ORIENTATION_TOPLEFT, 1);
    // Runs after a failed read too. Pixels that libtiff did not reach are still zero from the
    // vector and become transparent black.
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t* row = rgba.data() + static_cast<size_t>(y) * width;
        uint8_t* bgr = FPicture.SampleRow(static_cast<int32_t>(y));
        uint8_t* alpha = FPicture.AlphaSamples(static_cast<int32_t>(y));
        for (uint32_t x = 0; x < width; ++x) {
            // The value 0x80402010 holds red 0x10, green 0x20, blue 0x40 and alpha 0x80, so the
            // samples become 0x40, 0x20, 0x10.
            bgr[3 * x] = static_cast<uint8_t>(TIFFGetB(row[x]));
            bgr[3 * x + 1] = static_cast<uint8_t>(TIFFGetG(row[x]));
            bgr[3 * x + 2] = static_cast<uint8_t>(TIFFGetR(row[x]));
            alpha[x] = static_cast<uint8_t>(TIFFGetA(row[x]));
        }
    }
    // By now the picture has its size and the decoded rows, so LoadWithDecoder turns this error
    // into a debug message and the rows are kept.
    if (complete != 1) Fail(job, "the pixel data cannot be read");
}

} // namespace

std::unique_ptr<IPictureDecoder> CreateLibTiffDecoder() { return std::make_unique<TLibTiffDecoder>(); }

} // namespace Varno::Common::Raster
