// PNG output: signature, IHDR, the Sub-filtered rows as one zlib stream in
// IDAT chunks of 65,535 bytes, IEND. One pass over the rows, bounded memory.

#include <cstring>
#include <vector>

#include "foundation/core/Exception.h"
#include "foundation/core/Raise.h"
#include "raster/Raster.h"
#include "raster/png/ImageDataCompressor.h"
#include "raster/png/PngChunkWriter.h"
#include "raster/png/SubFilter.h"

namespace Varno::Common::Raster {

// Writes the colour pane as a PNG, adding the alpha pane as a fourth channel when there is one.
// Each row is filtered into a single reused buffer and handed to the compressor, whose output
// reaches the stream through the IDAT writer. Without an image nothing is written, though a null
// compressor still raises.
void TRaster::SavePNGImageToStream(Streams::TStream& Stream, Png::TImageDataCompressorFactory Compressor,
                                   const Png::TPngChunks* Chunks) {
    if (Compressor == nullptr) Raise(EArgumentError("PNG output needs an image data compressor"));
    if (!HasImage()) return;
    if (FPanes[rpRGB] == nullptr) InitPane(rpRGB);
    const bool withAlpha = FPanes[rpAlpha] != nullptr;
    // Leaves row padding out of the comparisons below; the alpha pane also stores three bytes per
    // pixel, so one length serves both.
    const size_t pixelBytes = 3 * static_cast<size_t>(FWidth);
    // One filter-type byte leads the row: width 100 gives 401 bytes with alpha, 301 without.
    const size_t rowLength = 1 + (withAlpha ? 4 : 3) * static_cast<size_t>(FWidth);

    Png::WriteSignatureAndHeader(Stream, FWidth, FHeight, 8, withAlpha ? 6 : 2, Chunks ? *Chunks : Png::TPngChunks{});
    Png::TIdatWriter idat(Stream);
    // The compressor holds a pointer to idat, so idat is declared first and outlives it.
    const auto compressor = Compressor(rowLength, &Png::TIdatWriter::Sink, &idat);
    std::vector<uint8_t> filtered(rowLength);
    const uint8_t* previous = nullptr;
    const uint8_t* previousAlpha = nullptr;
    for (int32_t row = 0; row < FHeight; ++row) {
        const uint8_t* pixels = PaneRow(rpRGB, row);
        const uint8_t* alpha = withAlpha ? PaneRow(rpAlpha, row) : nullptr;
        // A row equal to the one above (common in scaled pictures) filters the same.
        const bool repeated = previous != nullptr && std::memcmp(pixels, previous, pixelBytes) == 0 &&
                              (!withAlpha || std::memcmp(alpha, previousAlpha, pixelBytes) == 0);
        if (repeated) {
            // The Sub filter never looks at the row above, so filtered still holds exactly this
            // row's bytes.
            compressor->WriteRepeatedRow(filtered.data(), rowLength);
        } else {
            if (withAlpha)
                Png::FilterSubRGBA(pixels, alpha, FWidth, filtered.data());
            else
                Png::FilterSubRGB(pixels, FWidth, filtered.data());
            compressor->Write(filtered.data(), rowLength);
        }
        previous = pixels;
        previousAlpha = alpha;
    }
    // Must precede idat.Finish, since ending the zlib stream can still send bytes to idat.
    compressor->Finish();
    idat.Finish();
}

} // namespace Varno::Common::Raster
