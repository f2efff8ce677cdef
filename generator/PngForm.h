#pragma once
// Which PNG the picture options of a generator ask for: the system's own
// truecolour picture (with a pHYs chunk for a DPI and a tRNS chunk when one
// colour is fully transparent and the other opaque), or, for any other
// transparency, an indexed picture of bit depth 1.

#include "generator/QCodeGenerator.h"
#include "raster/Raster.h"
#include "raster/png/PngChunkWriter.h"
#include "raster/png/TwoColourPng.h"

namespace QRCodeGenerator {

struct TPngForm {
    bool Indexed = false;
    // Truecolour: the chunks after IHDR (none with the default options).
    Varno::Common::Raster::Png::TPngChunks Chunks;
    // Indexed: entry 0 the light colour, entry 1 the dark one; and the pHYs value.
    Varno::Common::Raster::Png::TPaletteColour Entries[2]{};
    uint32_t PixelsPerMetre = 0;
};

TPngForm ChoosePngForm(const TQCodeGenerator& generator);

// The colours the indexed picture is drawn in first, so that its pixels read
// back as palette entries whatever the user's colours: a pixel that several
// modules share takes their bitwise AND, and is dark as soon as one is.
constexpr int32_t kIndexedDark = 0;
constexpr int32_t kIndexedLight = 0x00FFFFFF;

// Writes raster (drawn in kIndexedDark on kIndexedLight) as the indexed PNG of form.
void WriteIndexedPng(Varno::Common::Raster::TRaster& raster, const TPngForm& form,
                     Varno::Common::Streams::TStream& stream);

} // namespace QRCodeGenerator
