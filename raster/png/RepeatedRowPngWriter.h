#pragma once
// A truecolour PNG written from its distinct rows: each row is given once,
// with the number of picture rows that show it, as a scaled picture has few
// distinct rows and long runs of equal pixels. The file is what the raster's
// writer makes of the same pixels (chunks, IHDR, Sub filter on every row,
// IDAT chunks of 65,535 bytes); only the compressed bytes differ: each row is
// filtered and summed once, the rows that repeat it become copies of the row
// above, a row's runs of equal pixels copies of the byte before, and the
// Adler-32 is combined from the rows' sums. Rows longer than the deflate
// window (more than 10,922 pixels) cannot reach the row above and are written
// from their own runs each time.

#include <cstdint>
#include <vector>

#include "foundation/streams/Stream.h"
#include "raster/deflate/TokenEncoder.h"
#include "raster/png/PngChunkWriter.h"

namespace Varno::Common::Raster::Png {

class TRepeatedRowPngWriter {
public:
    // Writes signature and IHDR (colour type 2), then the chunks that chunks
    // holds (none by default). width and height: 1 or more (EArgumentError).
    TRepeatedRowPngWriter(Streams::TStream& stream, int32_t width, int32_t height, const TPngChunks& chunks = {});

    // The next count picture rows (1 or more), each showing bgr: width pixels
    // of blue, green, red, as a pane row holds them. Raises EArgumentError
    // for a count beyond the picture's height.
    void PutRows(const uint8_t* bgr, int32_t count);
    // Ends the image data and writes IEND. Raises EArgumentError unless every
    // row was given.
    void Finish();

private:
    void PutAgainstAbove();
    void FlushPending(size_t at);

    int32_t FWidth;
    int32_t FHeight;
    int32_t FRowsDone = 0;
    size_t FRowLength;
    std::vector<uint8_t> FRow;          // the filtered row being written
    std::vector<uint8_t> FAbove;        // the filtered row above it
    std::vector<uint64_t> FDifferences; // one bit per byte of the row: differs from the row above
    std::vector<Deflate::TToken> FTokens;
    uint32_t FAdler = 1;
    // Bytes equal to the byte one row before, not yet written as a copy.
    uint64_t FPending = 0;
    bool FLastZero = false; // the last byte written is 0
    TIdatWriter FIdat;
    Deflate::TTokenEncoder FEncoder;
};

} // namespace Varno::Common::Raster::Png
