/*
 * Turns a generator's settings into output bytes by one of two routes: text types render the
 * module grid into a string, picture types go through the generator's or the vector writer's save
 * call. WritePicture sorts the types and is the only way in, so each helper can let its default
 * branch stand for the one type left over. A positive scale is applied to a resized copy of the
 * generator, never to the caller's.
 */
#include "OutputWriter.h"

#include <string>

#include "GridText.h"
#include "generator/QRCodeRaster.h"
#include "generator/VectorSave.h"
#include "shared/OptionParser.h"

namespace Tessera::Tool {

namespace {

// A type without a case here comes out as GridAsAnsi, so a new text type needs its own case.
void WriteText(const QRCodeGenerator::TModuleGrid& grid, TOutputType type, QRCodeGenerator::IDestination& destination) {
    std::string text;
    switch (type) {
    case TOutputType::Text: text = GridAsText(grid); break;
    case TOutputType::Utf8: text = GridAsHalfBlocks(grid); break;
    case TOutputType::AnsiUtf8: text = GridAsAnsiHalfBlocks(grid); break;
    default: text = GridAsAnsi(grid); break;
    }
    destination.Open().WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
    // Commit comes last, so an exception from Open or WriteBuffer leaves the destination
    // uncommitted.
    destination.Commit();
}

// The default branch writes EPS; WritePicture lets only the four picture types through to it.
void WriteScaled(const QRCodeGenerator::TQCodeGenerator& generator, TOutputType type,
                 QRCodeGenerator::IDestination& destination) {
    switch (type) {
    case TOutputType::Png: generator.SavePNG(destination); return;
    case TOutputType::Bmp: generator.SaveBitmap(destination); return;
    case TOutputType::Svg: SaveVectorPicture(generator, QRCodeGenerator::TVectorFormat::Svg, destination); return;
    default: SaveVectorPicture(generator, QRCodeGenerator::TVectorFormat::Eps, destination); return;
    }
}

} // namespace

void WritePicture(const QRCodeGenerator::TQCodeGenerator& generator, TOutputType type,
                  QRCodeGenerator::IDestination& destination, int32_t scale) {
    const bool picture =
        type == TOutputType::Png || type == TOutputType::Bmp || type == TOutputType::Svg || type == TOutputType::Eps;
    // A type missing from the picture list above is written as text, and its scale is then ignored
    // without an error.
    if (!picture) {
        // The grid is made before the destination is opened, as for pictures.
        WriteText(generator.GetMatrix(), type, destination);
        return;
    }
    if (scale <= 0) {
        WriteScaled(generator, type, destination);
        return;
    }
    // The module count is the symbol's: made once to learn it.
    const int64_t modules = generator.GetMatrix().Rows;
    // The product is 64-bit because modules is: 177 modules at scale 100000000 give 17700000000,
    // which would overflow int32_t before the check below could refuse it.
    const int64_t side = modules * scale;
    if (side > QRCodeGenerator::kMaxPictureSize)
        throw TUsageError("--scale " + std::to_string(scale) + " makes a picture of " + std::to_string(side) +
                          " pixels for this symbol of " + std::to_string(modules) + " modules; the most is " +
                          std::to_string(QRCodeGenerator::kMaxPictureSize));
    QRCodeGenerator::TQCodeGenerator scaled = generator;
    // An empty grid (0 modules) keeps the size, so the picture fails as it does without --scale.
    if (side > 0) scaled.SetSize(static_cast<int32_t>(side));
    WriteScaled(scaled, type, destination);
}

} // namespace Tessera::Tool
