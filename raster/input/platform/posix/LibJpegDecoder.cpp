// JPEG through libjpeg-turbo. Errors leave libjpeg by longjmp, so libjpeg
// runs inside the phase functions below, which own no C++ object that a jump
// could skip. Data that ends early is completed by libjpeg (a fake end
// marker) and then reported as an error, so the picture counts as partial.

#include <cstdio> // jpeglib.h needs FILE and size_t first

#include <jpeglib.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <exception>
#include <string>
#include <vector>

#include "foundation/core/Raise.h"
#include "raster/input/DecodedPicture.h"
#include "raster/decoding/PictureLimits.h"
#include "raster/input/platform/posix/PosixDecoders.h"

namespace Varno::Common::Raster {

namespace {

struct TJpegJob {
    jpeg_error_mgr Errors{};
    jpeg_source_mgr Source{};
    std::jmp_buf Jump{};
    char Message[JMSG_LENGTH_MAX] = {};
    Streams::TStream* Stream = nullptr;
    std::exception_ptr StreamFailure;
    bool Truncated = false;
    std::array<JOCTET, 4096> Buffer{};
    // The rows phase: the picture's rows, or a CMYK row to convert from.
    TPictureSamples* Picture = nullptr;
    JSAMPLE* CmykRow = nullptr;
};

constexpr JOCTET kFakeEnd[2] = {0xFF, JPEG_EOI};

TJpegJob& JobOf(j_common_ptr info) { return *reinterpret_cast<TJpegJob*>(info->client_data); }

[[noreturn]] void OnErrorExit(j_common_ptr info) {
    TJpegJob& job = JobOf(info);
    (*info->err->format_message)(info, job.Message);
    std::longjmp(job.Jump, 1);
}

void OnMessage(j_common_ptr, int) {
    // Warnings (corrupt data that libjpeg works around) and trace output are not errors.
}

void OnInitSource(j_decompress_ptr) {}
void OnTermSource(j_decompress_ptr) {}

boolean OnFillInput(j_decompress_ptr info) {
    TJpegJob& job = JobOf(reinterpret_cast<j_common_ptr>(info));
    int64_t read = 0;
    try {
        read = ReadUpTo(*job.Stream, job.Buffer.data(), static_cast<int64_t>(job.Buffer.size()));
    } catch (...) {
        job.StreamFailure = std::current_exception();
    }
    if (job.StreamFailure) std::longjmp(job.Jump, 1);
    if (read == 0) {
        job.Truncated = true;
        job.Source.next_input_byte = kFakeEnd;
        job.Source.bytes_in_buffer = sizeof kFakeEnd;
        return TRUE;
    }
    job.Source.next_input_byte = job.Buffer.data();
    job.Source.bytes_in_buffer = static_cast<size_t>(read);
    return TRUE;
}

void OnSkipInput(j_decompress_ptr info, long count) {
    TJpegJob& job = JobOf(reinterpret_cast<j_common_ptr>(info));
    if (count <= 0) return;
    const auto skip = static_cast<size_t>(count);
    if (skip <= job.Source.bytes_in_buffer) {
        job.Source.next_input_byte += skip;
        job.Source.bytes_in_buffer -= skip;
        return;
    }
    const auto beyond = static_cast<int64_t>(skip - job.Source.bytes_in_buffer);
    job.Source.bytes_in_buffer = 0;
    try {
        // Never past the end: what is missing shows as the end of the data.
        const int64_t position = job.Stream->GetPosition();
        job.Stream->SetPosition(std::min(position + beyond, std::max(position, job.Stream->GetSize())));
    } catch (...) {
        job.StreamFailure = std::current_exception();
    }
    if (job.StreamFailure) std::longjmp(job.Jump, 1);
}

bool ReadHeader(jpeg_decompress_struct& info, TJpegJob& job, int64_t memoryLimit) {
    if (setjmp(job.Jump)) return false;
    jpeg_create_decompress(&info);
    info.client_data = &job;
    info.src = &job.Source;
    jpeg_read_header(&info, TRUE);
    info.out_color_space =
        info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK ? JCS_CMYK : JCS_EXT_BGR;
    // Coefficient buffers (progressive files) beyond the limit have no backing store: an error, not an allocation.
    info.mem->max_memory_to_use = static_cast<long>(memoryLimit);
    jpeg_calc_output_dimensions(&info);
    return true;
}

bool ReadRows(jpeg_decompress_struct& info, TJpegJob& job) {
    if (setjmp(job.Jump)) return false;
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        const auto y = static_cast<int32_t>(info.output_scanline);
        JSAMPROW row = job.CmykRow != nullptr ? job.CmykRow : job.Picture->SampleRow(y);
        if (jpeg_read_scanlines(&info, &row, 1) != 1) break; // finish_decompress reports the missing rows
        if (job.CmykRow == nullptr) continue;
        // Adobe files store CMYK inverted; colour = what the inks leave of white.
        uint8_t* bgr = job.Picture->SampleRow(y);
        const bool inverted = info.saw_Adobe_marker != 0;
        for (JDIMENSION x = 0; x < info.output_width; ++x) {
            const JSAMPLE* cmyk = job.CmykRow + 4 * x;
            const uint32_t k = inverted ? cmyk[3] : 255u - cmyk[3];
            for (int c = 0; c < 3; ++c) {
                const uint32_t ink = inverted ? cmyk[2 - c] : 255u - cmyk[2 - c];
                bgr[3 * x + static_cast<JDIMENSION>(c)] = static_cast<uint8_t>(ink * k / 255);
            }
        }
    }
    jpeg_finish_decompress(&info);
    return true;
}

class TLibJpegDecoder final : public TSampledDecoder<IPictureDecoder> {
public:
    void LoadFromStream(Streams::TStream& stream) override;
};

void TLibJpegDecoder::LoadFromStream(Streams::TStream& stream) {
    FPicture.Clear();
    TJpegJob job;
    job.Stream = &stream;
    job.Source.init_source = &OnInitSource;
    job.Source.fill_input_buffer = &OnFillInput;
    job.Source.skip_input_data = &OnSkipInput;
    job.Source.resync_to_restart = &jpeg_resync_to_restart;
    job.Source.term_source = &OnTermSource;
    jpeg_decompress_struct info{};
    info.err = jpeg_std_error(&job.Errors);
    job.Errors.error_exit = &OnErrorExit;
    job.Errors.emit_message = &OnMessage;
    info.client_data = &job;
    struct TRelease {
        jpeg_decompress_struct& Info;
        ~TRelease() { jpeg_destroy_decompress(&Info); }
    } release{info};

    auto fail = [&job]() {
        if (job.StreamFailure) std::rethrow_exception(job.StreamFailure);
        Raise(EInvalidGraphic(std::string("Invalid JPEG file: ") + job.Message + "."));
    };
    if (!ReadHeader(info, job, GetDecoderMemoryLimit())) fail();
    const bool cmyk = info.out_color_space == JCS_CMYK;
    const int64_t rowBytes = int64_t{info.output_width} * (cmyk ? 4 : 3);
    FPicture.Allocate("JPEG", info.output_width, info.output_height, 3, TAlphaKind::akNone, cmyk ? rowBytes : 0);
    // libjpeg's coefficient buffers (progressive files) get what the limit leaves beside the picture and its panes.
    info.mem->max_memory_to_use = static_cast<long>(std::max<int64_t>(
        1, GetDecoderMemoryLimit() - LoadBytes(info.output_width, info.output_height, 3, cmyk ? rowBytes : 0)));
    std::vector<JSAMPLE> cmykRow(cmyk ? static_cast<size_t>(rowBytes) : 0);
    job.Picture = &FPicture;
    job.CmykRow = cmyk ? cmykRow.data() : nullptr;
    if (!ReadRows(info, job)) fail();
    if (job.Truncated) Raise(EInvalidGraphic("Invalid JPEG file: the data ends before its end marker."));
    // The stream is left right after the data libjpeg used.
    stream.Seek(-static_cast<int64_t>(job.Source.bytes_in_buffer), Streams::TSeekOrigin::soCurrent);
}

} // namespace

std::unique_ptr<IPictureDecoder> CreateLibJpegDecoder() { return std::make_unique<TLibJpegDecoder>(); }

} // namespace Varno::Common::Raster
