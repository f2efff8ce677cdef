// PNG through libpng. libpng reports errors by longjmp, so every libpng call
// runs inside one of the two phase functions below, which own no C++ object
// that a jump could skip; C++ work (allocation, exceptions) happens between
// the phases.

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "foundation/core/Raise.h"
#include "raster/input/DecodedPicture.h"
#include "raster/decoding/PictureLimits.h"
#include "raster/input/platform/posix/PosixDecoders.h"

namespace Varno::Common::Raster {

namespace {

// Decodes a PNG into 8-bit grey or blue-green-red samples, with opacity in a plane of its own
// where libpng delivers it. LoadFromStream runs ReadHeader to choose the conversions and learn the
// row layout, allocates the picture and the row buffers, then runs ReadRows; SplitRow parts colour
// from alpha. After a jump a phase function returns false, and only then does LoadFromStream
// throw. What has to survive a jump is therefore kept in this job and not in locals of the phases.
struct TPngJob {
    Streams::TStream* Stream = nullptr;
    std::exception_ptr StreamFailure;
    char Message[200] = {};
    // Filled by the header phase.
    png_uint_32 Width = 0;
    png_uint_32 Height = 0;
    int ColorType = -1;
    int Passes = 1;
    size_t Channels = 0;
    size_t RowBytes = 0;
    // Given to the rows phase.
    TPictureSamples* Picture = nullptr;
    png_bytep Buffer = nullptr;       // one row, or the whole image when interlaced
    png_bytepp RowPointers = nullptr; // interlaced only
    png_uint_32 RowsDone = 0;
};

// Uses the error pointer, which is set when the reader is created and so is valid before
// ReadHeader sets the read pointer.
TPngJob& JobOf(png_structp png) { return *static_cast<TPngJob*>(png_get_error_ptr(png)); }

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
    TPngJob& job = JobOf(png);
    // Copies at most 199 characters; the zero-filled array keeps its last byte as the terminator.
    std::strncpy(job.Message, message, sizeof job.Message - 1);
    // libpng does not allow an error handler to return. The jump lands in the setjmp of the phase
    // function that is running.
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {
    // Warnings concern ancillary data that libpng skips; the picture is fine.
}

void OnRead(png_structp png, png_bytep data, size_t length) {
    auto& job = *static_cast<TPngJob*>(png_get_io_ptr(png));
    int64_t read = 0;
    try {
        read = ReadUpTo(*job.Stream, data, static_cast<int64_t>(length));
    } catch (...) {
        job.StreamFailure = std::current_exception();
    }
    // Raised outside the catch block, because a jump out of the handler would skip the release of
    // the caught exception. libpng needs exactly length bytes, so a short read is an error too.
    if (read != static_cast<int64_t>(length))
        png_error(png, job.StreamFailure ? "the stream failed" : "PNG data ends early");
}

bool ReadHeader(png_structp png, png_infop info, TPngJob& job) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, &job, &OnRead);
    // Image data in small reads: data that ends early still leaves every row it held.
    png_set_compression_buffer_size(png, 1024);
    png_read_info(png, info);
    int bitDepth = 0;
    int interlace = 0;
    png_get_IHDR(png, info, &job.Width, &job.Height, &bitDepth, &job.ColorType, &interlace, nullptr, nullptr);
    const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // Scaling rounds where stripping would cut off the low byte: a 16-bit sample of 255 becomes 1,
    // not 0.
    if (bitDepth == 16) png_set_scale_16(png);
    // ColorType keeps the value from the file, so the raster still sees 3 for a palette picture
    // although its rows arrive as colour.
    if (job.ColorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (job.ColorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    // The raster copies colour type 2 as it is; the types it draws keep their transparency.
    if (transparency && (job.ColorType == PNG_COLOR_TYPE_GRAY || job.ColorType == PNG_COLOR_TYPE_PALETTE))
        png_set_tRNS_to_alpha(png);
    // The palette type has the colour bit set as well, so its expanded rows are also delivered
    // blue first.
    if ((job.ColorType & PNG_COLOR_MASK_COLOR) != 0) png_set_bgr(png);
    // Gives 1 pass for a plain picture and 7 for an interlaced one; it must be called before the
    // update below.
    job.Passes = png_set_interlace_handling(png);
    // Puts the conversions into effect, so the channels and row bytes read next describe converted
    // rows. An 8-bit palette picture 10 pixels wide with transparency goes from 10 bytes a row to
    // 40, in 4 channels.
    png_read_update_info(png, info);
    job.Channels = png_get_channels(png, info);
    job.RowBytes = png_get_rowbytes(png, info);
    return true;
}

// Moves one decoded row (grey, grey + alpha, colour, colour + alpha) into the picture.
void SplitRow(const TPngJob& job, png_const_bytep row, png_uint_32 y) {
    TPictureSamples& picture = *job.Picture;
    const auto y32 = static_cast<int32_t>(y);
    uint8_t* samples = picture.SampleRow(y32);
    const size_t width = job.Width;
    // The channel count after conversion decides, not the colour type: a palette picture has 3
    // channels, or 4 with transparency.
    switch (job.Channels) {
    case 1: std::memcpy(samples, row, width); break;
    case 3: std::memcpy(samples, row, 3 * width); break;
    case 2: {
        uint8_t* alpha = picture.AlphaSamples(y32);
        for (size_t x = 0; x < width; ++x) {
            samples[x] = row[2 * x];
            alpha[x] = row[2 * x + 1];
        }
        break;
    }
    // Four channels: pixel 2 starts at byte 8 of the row, its colour goes to samples 6 to 8 and
    // its alpha comes from byte 11.
    default: {
        uint8_t* alpha = picture.AlphaSamples(y32);
        for (size_t x = 0; x < width; ++x) {
            std::memcpy(samples + 3 * x, row + 4 * x, 3);
            alpha[x] = row[4 * x + 3];
        }
        break;
    }
    }
}

bool ReadRows(png_structp png, png_infop info, TPngJob& job) {
    if (setjmp(png_jmpbuf(png))) return false;
    if (job.Passes == 1) {
        for (; job.RowsDone < job.Height; ++job.RowsDone) {
            png_read_row(png, job.Buffer, nullptr);
            // Buffer holds a single row, so each is moved at once; the rows before a failure are
            // then already in the picture.
            SplitRow(job, job.Buffer, job.RowsDone);
        }
    } else {
        // Each pass fills in more pixels of the same rows, so the whole image stays in memory
        // until the last pass.
        png_read_image(png, job.RowPointers);
        job.RowsDone = job.Height;
    }
    // Reads on to the end chunk, so an error behind the pixel data also makes the load fail, with
    // all rows already decoded.
    png_read_end(png, info);
    return true;
}

class TLibPngDecoder final : public TSampledDecoder<IPngDecoder> {
public:
    void LoadFromStream(Streams::TStream& stream) override;
    int32_t GetColorType() const override { return FColorType; }
    const uint8_t* ColorRow(int32_t y) const override {
        return y >= 0 && y < FPicture.GetHeight() ? FPicture.SampleRow(y) : nullptr;
    }
    // Null also means that the picture has no alpha plane; the raster then takes the row as fully
    // opaque.
    const uint8_t* AlphaRow(int32_t y) const override {
        return y >= 0 && y < FPicture.GetHeight() && FPicture.AlphaKind() != TAlphaKind::akNone
                   ? FPicture.AlphaSamples(y)
                   : nullptr;
    }

private:
    int32_t FColorType = -1;
};

void TLibPngDecoder::LoadFromStream(Streams::TStream& stream) {
    FPicture.Clear();
    FColorType = -1;
    TPngJob job;
    job.Stream = &stream;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, &OnError, &OnWarning);
    if (png == nullptr) Raise(EOutOfMemory("Out of memory for a PNG reader"));
    png_infop info = png_create_info_struct(png);
    // Set up before info is checked, so that png is freed when creating info failed; Info may
    // therefore be null here.
    struct TRelease {
        png_structp& Png;
        png_infop& Info;
        ~TRelease() { png_destroy_read_struct(&Png, Info != nullptr ? &Info : nullptr, nullptr); }
    } release{png, info};
    if (info == nullptr) Raise(EOutOfMemory("Out of memory for a PNG reader"));

    auto fail = [&job]() {
        if (job.StreamFailure) std::rethrow_exception(job.StreamFailure);
        Raise(EInvalidGraphic(std::string("Invalid PNG file: ") + job.Message + "."));
    };
    if (!ReadHeader(png, info, job)) fail();

    const bool interlaced = job.Passes > 1;
    const auto channels = static_cast<int32_t>(job.Channels);
    const int64_t buffer =
        interlaced ? static_cast<int64_t>(job.RowBytes) * job.Height : static_cast<int64_t>(job.RowBytes);
    FPicture.Allocate("PNG", job.Width, job.Height, channels == 1 || channels == 2 ? 1 : 3,
                      channels == 2 || channels == 4 ? TAlphaKind::akStraight : TAlphaKind::akNone, buffer);
    // Set once Allocate has accepted the picture; a refused one leaves -1.
    FColorType = job.ColorType;
    // Zero-filled, so interlaced pixels that never arrived come out black, and transparent where
    // there is alpha.
    std::vector<png_byte> rows(static_cast<size_t>(buffer));
    std::vector<png_bytep> pointers;
    if (interlaced) {
        pointers.resize(job.Height);
        for (png_uint_32 y = 0; y < job.Height; ++y) pointers[y] = rows.data() + static_cast<size_t>(y) * job.RowBytes;
    }
    job.Picture = &FPicture;
    job.Buffer = rows.data();
    job.RowPointers = pointers.data();
    const bool complete = ReadRows(png, info, job);
    // Interlaced rows are moved once all passes are in, or as far as they came.
    if (interlaced)
        for (png_uint_32 y = 0; y < job.Height; ++y) SplitRow(job, pointers[y], y);
    // Thrown only after the rows are moved: LoadWithDecoder reports the error and the raster keeps
    // what was decoded.
    if (!complete) fail();
}

} // namespace

std::unique_ptr<IPngDecoder> CreateLibPngDecoder() { return std::make_unique<TLibPngDecoder>(); }

} // namespace Varno::Common::Raster
