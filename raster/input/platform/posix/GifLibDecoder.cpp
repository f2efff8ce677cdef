// GIF through giflib: the first picture of the file on its logical screen.
// Parts of the screen that the picture does not cover, and its transparent
// colour, stay transparent (drawing leaves the surface there as it was).

#include <gif_lib.h>

#include <exception>
#include <string>
#include <vector>

#include "foundation/core/Raise.h"
#include "raster/input/DecodedPicture.h"
#include "raster/decoding/PictureLimits.h"
#include "raster/input/platform/posix/PosixDecoders.h"

namespace Varno::Common::Raster {

namespace {

// Decodes a GIF into blue-green-red samples and one opacity byte per pixel. LoadFromStream opens
// giflib on this job, allocates the picture at the size of the logical screen, then walks the
// records up to the first image, which ReadFrame draws at its offset. An exception from the stream
// must not pass through giflib's C code, so OnRead parks it in StreamFailure and Fail rethrows it
// once giflib has returned its error. The job has to outlive the giflib handle, which points to
// it.
struct TGifJob {
    Streams::TStream* Stream = nullptr;
    std::exception_ptr StreamFailure;
};

// giflib takes a count below the one it asked for as a read error, so 0 ends the decoding. After a
// stored failure the stream is not touched again.
int OnRead(GifFileType* gif, GifByteType* buffer, int count) {
    auto& job = *static_cast<TGifJob*>(gif->UserData);
    if (job.StreamFailure || count <= 0) return 0;
    try {
        return static_cast<int>(ReadUpTo(*job.Stream, buffer, count));
    } catch (...) {
        job.StreamFailure = std::current_exception();
        return 0;
    }
}

// The stream's own exception goes first, because giflib's code would only say that a read failed.
// GifErrorString returns null for a code it does not know.
[[noreturn]] void Fail(const TGifJob& job, int error) {
    if (job.StreamFailure) std::rethrow_exception(job.StreamFailure);
    const char* text = GifErrorString(error);
    Raise(EInvalidGraphic(std::string("Invalid GIF file: ") + (text != nullptr ? text : "unknown error") + "."));
}

class TGifLibDecoder final : public TSampledDecoder<IPictureDecoder> {
public:
    void LoadFromStream(Streams::TStream& stream) override;

private:
    void ReadFrame(GifFileType* gif, const TGifJob& job, int transparent);
};

void TGifLibDecoder::LoadFromStream(Streams::TStream& stream) {
    FPicture.Clear();
    TGifJob job;
    job.Stream = &stream;
    int error = 0;
    GifFileType* gif = DGifOpen(&job, &OnRead, &error);
    if (gif == nullptr) Fail(job, error);
    // Closes the handle on every way out, exceptions included, and before job is destroyed, since
    // it is declared after it.
    struct TClose {
        GifFileType* Gif;
        ~TClose() { DGifCloseFile(Gif, nullptr); }
    } close{gif};

    // The largest frame line giflib can hand out is 65,535 pixels.
    FPicture.Allocate("GIF", gif->SWidth, gif->SHeight, 3, TAlphaKind::akStraight, 65535);
    // Colour indices run from 0 to 255, so -1 matches none: without a control block every covered
    // pixel becomes opaque.
    int transparent = -1;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR) Fail(job, gif->Error);
        switch (record) {
        case IMAGE_DESC_RECORD_TYPE: ReadFrame(gif, job, transparent); return;
        case EXTENSION_RECORD_TYPE: {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) Fail(job, gif->Error);
            // block[0] is the length of the data after it. Fewer than 4 bytes cannot hold a
            // control block, and DGifExtensionToGCB rejects more than 4; both leave transparent
            // unchanged.
            if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
                GraphicsControlBlock control{};
                if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) transparent = control.TransparentColor;
            }
            // All sub-blocks must be consumed before the next record type can be read; giflib sets
            // block to null after the last.
            while (block != nullptr)
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) Fail(job, gif->Error);
            break;
        }
        case TERMINATE_RECORD_TYPE: Raise(EInvalidGraphic("Invalid GIF file: it holds no picture."));
        default: Raise(EInvalidGraphic("Invalid GIF file: unknown record type."));
        }
    }
}

void TGifLibDecoder::ReadFrame(GifFileType* gif, const TGifJob& job, int transparent) {
    if (DGifGetImageDesc(gif) == GIF_ERROR) Fail(job, gif->Error);
    const GifImageDesc& frame = gif->Image;
    // The frame's own colour table takes precedence over the one of the screen.
    const ColorMapObject* map = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
    if (map == nullptr) Raise(EInvalidGraphic("Invalid GIF file: the picture has no colour table."));
    if (frame.Width <= 0 || frame.Height <= 0) Raise(EInvalidGraphic("Invalid GIF file: the picture has no pixels."));
    std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));
    // Interlaced frames come in four passes: every 8th row from 0, every 8th from 4, every 4th from 2, every 2nd from 1.
    constexpr int kStart[4] = {0, 4, 2, 1};
    constexpr int kStep[4] = {8, 8, 4, 2};
    const int passes = frame.Interlace ? 4 : 1;
    // For an interlaced frame 10 rows high the passes deliver rows 0 and 8, then 4, then 2 and 6,
    // then 1, 3, 5, 7 and 9.
    for (int pass = 0; pass < passes; ++pass) {
        const int step = frame.Interlace ? kStep[pass] : 1;
        for (int y = frame.Interlace ? kStart[pass] : 0; y < frame.Height; y += step) {
            if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) Fail(job, gif->Error);
            const int64_t screenY = int64_t{frame.Top} + y;
            // The line is already decoded, so it is only dropped; the loop goes on because a later
            // pass can return to rows inside the screen.
            if (screenY < 0 || screenY >= FPicture.GetHeight()) continue;
            uint8_t* bgr = FPicture.SampleRow(static_cast<int32_t>(screenY));
            uint8_t* alpha = FPicture.AlphaSamples(static_cast<int32_t>(screenY));
            for (int x = 0; x < frame.Width; ++x) {
                const int64_t screenX = int64_t{frame.Left} + x;
                const int index = line[static_cast<size_t>(x)];
                // With Left 5 on a screen 8 pixels wide, x 0 to 2 land at 5 to 7 and the rest of
                // the line is dropped.
                if (screenX < 0 || screenX >= FPicture.GetWidth() || index == transparent) continue;
                const auto at = static_cast<size_t>(screenX);
                // An index past the end of the table, such as 4 in a table of 4 colours, becomes
                // opaque black instead of a read out of bounds.
                if (index < map->ColorCount) {
                    const GifColorType& colour = map->Colors[index];
                    bgr[3 * at] = colour.Blue;
                    bgr[3 * at + 1] = colour.Green;
                    bgr[3 * at + 2] = colour.Red;
                } else {
                    bgr[3 * at] = bgr[3 * at + 1] = bgr[3 * at + 2] = 0;
                }
                alpha[at] = 255;
            }
        }
    }
}

} // namespace

std::unique_ptr<IPictureDecoder> CreateGifLibDecoder() { return std::make_unique<TGifLibDecoder>(); }

} // namespace Varno::Common::Raster
