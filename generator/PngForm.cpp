#include "generator/PngForm.h"

namespace QRCodeGenerator {

using namespace Varno::Common::Raster;

namespace {

constexpr uint32_t kRgb = 0x00FFFFFF;

Png::TPaletteColour Entry(int32_t color, uint8_t alpha) {
    const auto value = static_cast<uint32_t>(color);
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16), alpha};
}

// Row y of a pane drawn in kIndexedDark on kIndexedLight, one bit per pixel.
void PackRow(void* context, int32_t y, uint8_t* bits) {
    const TRaster& raster = *static_cast<const TRaster*>(context);
    const uint8_t* pixel = raster.PaneRow(rpRGB, y);
    const int32_t width = raster.GetWidth();
    // The leftmost pixel takes the highest bit. A width of 10 gives two bytes, the second with
    // pixels 8 and 9 in its top two bits and zeros below. Testing the blue byte is enough, since
    // it is 0 for kIndexedDark and 255 for kIndexedLight.
    for (int32_t x = 0; x < width; x += 8) {
        uint8_t byte = 0;
        for (int32_t k = 0; k < 8; ++k)
            if (x + k < width && pixel[3 * (x + k)] == 0) byte |= static_cast<uint8_t>(0x80 >> k);
        *bits++ = byte;
    }
}

} // namespace

TPngForm ChoosePngForm(const TQCodeGenerator& generator) {
    const TPictureOptions& options = generator.GetPictureOptions();
    TPngForm form;
    const uint32_t ppm = options.Dpi > 0 ? Png::PixelsPerMetreOfDpi(options.Dpi) : 0;
    const uint8_t dark = options.ColorAlpha, light = options.BackgroundAlpha;
    if (dark == 255 && light == 255) {
        form.Chunks.PixelsPerMetre = ppm;
        return form;
    }
    // A colour key works only when the transparent colour is fully so, the
    // other fully opaque, and no pixel of the other colour has the key's bytes.
    const bool differ = (static_cast<uint32_t>(generator.GetColor()) & kRgb) !=
                        (static_cast<uint32_t>(generator.GetBackgroundColor()) & kRgb);
    if (differ && ((dark == 0 && light == 255) || (dark == 255 && light == 0))) {
        const Png::TPaletteColour key =
            dark == 0 ? Entry(generator.GetColor(), 0) : Entry(generator.GetBackgroundColor(), 0);
        form.Chunks.Transparency = Png::TruecolourKey(key.Red, key.Green, key.Blue);
        form.Chunks.PixelsPerMetre = ppm;
        return form;
    }
    // Reached by partial opacity such as 128, by two fully transparent colours, and by equal
    // colours of different opacity. The entry order must match PackRow, where a set bit means
    // dark.
    form.Indexed = true;
    form.Entries[0] = Entry(generator.GetBackgroundColor(), light);
    form.Entries[1] = Entry(generator.GetColor(), dark);
    form.PixelsPerMetre = ppm;
    return form;
}

void WriteIndexedPng(TRaster& raster, const TPngForm& form, Varno::Common::Streams::TStream& stream) {
    Png::WriteTwoColourPng(stream, raster.GetWidth(), raster.GetHeight(), form.Entries, form.PixelsPerMetre, &PackRow,
                           &raster);
}

} // namespace QRCodeGenerator
