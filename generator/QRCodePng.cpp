/*
 * Streams a symbol out as a PNG: the scaler hands over pixel rows with a count, and a writer that
 * lives for this one call passes them on to the stream.
 */
#include "generator/QRCodePng.h"

#include "generator/ModuleScaler.h"
#include "raster/png/RepeatedRowPngWriter.h"

namespace QRCodeGenerator {

void WriteQRCodePng(Varno::Common::Streams::TStream& stream, const TModuleGrid& grid, int32_t Size, int32_t Color,
                    int32_t BackgroundColor, const Varno::Common::Raster::Png::TPngChunks& chunks) {
    using Varno::Common::Raster::Png::TRepeatedRowPngWriter;
    TRepeatedRowPngWriter writer(stream, Size, Size, chunks);
    ScaleModuleRows(
        grid.Cells.data(), grid.Rows, Size, Color, BackgroundColor,
        [](void* context, const uint8_t* bgr, int32_t count) {
            // The callback captures nothing, so the writer arrives through context.
            static_cast<TRepeatedRowPngWriter*>(context)->PutRows(bgr, count);
        },
        &writer);
    // Must follow the scaler's return, when the last row has been put.
    writer.Finish();
}

} // namespace QRCodeGenerator
