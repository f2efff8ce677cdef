/*
 * Produces a generator's results: the module grid, the symbol's description or a saved picture.
 * Each call hands the current settings to the encoder or raster again, and no result is stored in
 * the generator. Both save methods go through SavePicture; SavePNG chooses its form beforehand,
 * because the form decides which colours are rendered.
 */
#include "generator/QCodeGenerator.h"

#include "generator/PngForm.h"
#include "generator/QRCodeRaster.h"
#include "generator/SymbolGrid.h"

namespace QRCodeGenerator {

TModuleGrid TQCodeGenerator::GetMatrix() const { return EncodeModuleGrid(FData, FEncoding, FQuietZone, FOptions); }

int32_t TQCodeGenerator::WriteMatrix(uint8_t* (*allocate)(void* context, size_t bytes), void* context) const {
    return WriteModuleGrid(FData, FEncoding, FQuietZone, allocate, context, FOptions);
}

// Runs a full encoding and drops the grid, so asking for grid and info separately encodes twice.
Varno::Common::QRCode::TSymbolInfo TQCodeGenerator::GetSymbolInfo() const {
    Varno::Common::QRCode::TSymbolInfo info;
    EncodeModuleGrid(FData, FEncoding, FQuietZone, FOptions, &info);
    return info;
}

namespace {

// Render first, then open the destination, write, and commit: a failure while
// encoding or rendering never touches the destination.
template <typename Writer>
void SavePicture(const TQCodeGenerator& generator, int32_t color, int32_t backgroundColor, IDestination& destination,
                 Writer write) {
    TQRCodeRaster raster;
    raster.Generate(color, backgroundColor, generator.GetEncoding(), generator.GetSize(), generator.GetQuietZone(),
                    generator.GetData(), generator.GetOptions());
    Varno::Common::Streams::TStream& stream = destination.Open();
    write(raster, stream);
    // Skipped when write throws: a TFileDestination then discards its temporary file on
    // destruction, while a caller's stream keeps the bytes already written.
    destination.Commit();
}

template <typename Writer>
void SavePicture(const TQCodeGenerator& generator, IDestination& destination, Writer write) {
    SavePicture(generator, generator.GetColor(), generator.GetBackgroundColor(), destination, write);
}

} // namespace

void TQCodeGenerator::SaveBitmap(IDestination& destination) const {
    SavePicture(*this, destination, [](TQRCodeRaster& raster, Varno::Common::Streams::TStream& stream) {
        raster.SaveBitmapToStream(stream);
    });
}

void TQCodeGenerator::SavePNG(IDestination& destination) const {
    using Varno::Common::Streams::TStream;
    const TPngForm form = ChoosePngForm(*this);
    if (form.Indexed) {
        // The generator's own colours would not do here: a dark colour of 0x00FF0000 has a blue
        // byte of 255, which PackRow would take for light.
        SavePicture(*this, kIndexedDark, kIndexedLight, destination,
                    [&](TQRCodeRaster& raster, TStream& stream) { WriteIndexedPng(raster, form, stream); });
        return;
    }
    SavePicture(*this, destination, [&](TQRCodeRaster& raster, TStream& stream) {
        raster.SavePNGImageToStream(stream, &Varno::Common::Raster::Png::CreateDeflateCompressor, &form.Chunks);
    });
}

} // namespace QRCodeGenerator
