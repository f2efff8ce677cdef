/*
 * Fetches packed rows one at a time through the caller's callback and feeds them to a compressor
 * whose output goes into the IDAT writer; a row equal to the one above is passed as a repeat.
 */
#include "raster/png/TwoColourPng.h"

#include <cstring>
#include <vector>

namespace Varno::Common::Raster::Png {

void WriteTwoColourPng(Streams::TStream& stream, int32_t width, int32_t height, const TPaletteColour (&entries)[2],
                       uint32_t pixelsPerMetre, TBitRowSource rows, void* context,
                       TImageDataCompressorFactory compressor) {
    if (width <= 0 || height <= 0) return;
    TPngChunks chunks;
    chunks.PixelsPerMetre = pixelsPerMetre;
    chunks.Palette = {entries[0].Red, entries[0].Green, entries[0].Blue,
                      entries[1].Red, entries[1].Green, entries[1].Blue};
    // tRNS may leave out the opaque entries at its end.
    if (entries[1].Alpha != 255)
        chunks.Transparency = {entries[0].Alpha, entries[1].Alpha};
    else if (entries[0].Alpha != 255)
        chunks.Transparency = {entries[0].Alpha};
    WriteSignatureAndHeader(stream, width, height, 1, 3, chunks);

    // The filter byte, then the pixels rounded up to whole bytes: 10 pixels give 1 + 17 / 8 = 3.
    const size_t rowLength = 1 + (static_cast<size_t>(width) + 7) / 8;
    TIdatWriter idat(stream);
    const auto deflate = compressor(rowLength, &TIdatWriter::Sink, &idat);
    std::vector<uint8_t> row(rowLength), previous(rowLength);
    for (int32_t y = 0; y < height; ++y) {
        row[0] = 0; // filter type None
        rows(context, y, row.data() + 1);
        // previous starts as zeros, so without the y test a blank first row would count as a
        // repeat.
        if (y > 0 && row == previous)
            deflate->WriteRepeatedRow(row.data(), rowLength);
        else
            deflate->Write(row.data(), rowLength);
        row.swap(previous);
    }
    // Finished first, as its last bytes still go through idat.
    deflate->Finish();
    idat.Finish();
}

} // namespace Varno::Common::Raster::Png
