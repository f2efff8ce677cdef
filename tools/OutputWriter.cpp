#include "OutputWriter.h"

#include "GridText.h"
#include "generator/vector/VectorSave.h"

namespace Tessera::Tool {

void WritePicture(const QRCodeGenerator::TQCodeGenerator& generator, TOutputType type,
                  QRCodeGenerator::IDestination& destination) {
    switch (type) {
    case TOutputType::Png: generator.SavePNG(destination); return;
    case TOutputType::Bmp: generator.SaveBitmap(destination); return;
    case TOutputType::Svg: SaveVectorPicture(generator, QRCodeGenerator::TVectorFormat::Svg, destination); return;
    case TOutputType::Eps: SaveVectorPicture(generator, QRCodeGenerator::TVectorFormat::Eps, destination); return;
    case TOutputType::Text:
    case TOutputType::Utf8: {
        // The grid is made before the destination is opened, as for pictures.
        const QRCodeGenerator::TModuleGrid grid = generator.GetMatrix();
        const std::string text = type == TOutputType::Text ? GridAsText(grid) : GridAsHalfBlocks(grid);
        destination.Open().WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
        destination.Commit();
        return;
    }
    }
}

} // namespace Tessera::Tool
