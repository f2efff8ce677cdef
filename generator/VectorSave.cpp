/*
 * Renders the whole picture as text in memory before the destination is opened, so a text that
 * cannot be encoded raises while the destination is still unopened.
 */
#include "generator/VectorSave.h"

#include <string>

#include "generator/vector/VectorPicture.h"

namespace QRCodeGenerator {

void SaveVectorPicture(const TQCodeGenerator& generator, TVectorFormat format, IDestination& destination) {
    const TModuleGrid grid = generator.GetMatrix();
    const TPictureOptions& options = generator.GetPictureOptions();
    const TVectorPicture picture{generator.GetSize(), generator.GetColor(),    generator.GetBackgroundColor(),
                                 options.ColorAlpha,  options.BackgroundAlpha, options.SvgModuleUnits};
    // Any format other than Svg ends up as EPS.
    const std::string text = format == TVectorFormat::Svg ? MakeSvg(grid, picture) : MakeEps(grid, picture);
    destination.Open().WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
    // Not reached when the write raises.
    destination.Commit();
}

} // namespace QRCodeGenerator
