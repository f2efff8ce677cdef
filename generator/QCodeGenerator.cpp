#include "generator/QCodeGenerator.h"

#include "generator/QRCodeRaster.h"
#include "generator/SymbolGrid.h"

namespace QRCodeGenerator {

TModuleGrid TQCodeGenerator::GetMatrix() const { return EncodeModuleGrid(FData, FEncoding, FQuietZone, FOptions); }

int32_t TQCodeGenerator::WriteMatrix(uint8_t* (*allocate)(void* context, size_t bytes), void* context) const {
    return WriteModuleGrid(FData, FEncoding, FQuietZone, allocate, context, FOptions);
}

Varno::Common::QRCode::TSymbolInfo TQCodeGenerator::GetSymbolInfo() const {
    Varno::Common::QRCode::TSymbolInfo info;
    EncodeModuleGrid(FData, FEncoding, FQuietZone, FOptions, &info);
    return info;
}

namespace {

// Render first, then open the destination, write, and commit: a failure while
// encoding or rendering never touches the destination.
template <typename Writer>
void SavePicture(const TQCodeGenerator& generator, IDestination& destination, Writer write) {
    TQRCodeRaster raster;
    raster.Generate(generator.GetColor(), generator.GetBackgroundColor(), generator.GetEncoding(), generator.GetSize(),
                    generator.GetQuietZone(), generator.GetData(), generator.GetOptions());
    Varno::Common::Streams::TStream& stream = destination.Open();
    write(raster, stream);
    destination.Commit();
}

} // namespace

void TQCodeGenerator::SaveBitmap(IDestination& destination) const {
    SavePicture(*this, destination, [](TQRCodeRaster& raster, Varno::Common::Streams::TStream& stream) {
        raster.SaveBitmapToStream(stream);
    });
}

void TQCodeGenerator::SavePNG(IDestination& destination) const {
    SavePicture(*this, destination, [](TQRCodeRaster& raster, Varno::Common::Streams::TStream& stream) {
        raster.SavePNGImageToStream(stream);
    });
}

} // namespace QRCodeGenerator
