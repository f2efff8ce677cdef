// TRaster::LoadFromStream over any bytes. Built once for the whole dispatch
// (picture_load) and once per format with TESSERA_FUZZ_SIGNATURE, the two
// bytes that choose the decoder, written over the input's first two so that
// every mutation reaches that decoder (picture_bmp, picture_png, ...).
//
// A load either raises an error of ours (Varno::Common::Exception, with a
// message) and leaves the raster empty, or gives a raster whose panes keep
// their layout; a partial decode reported as a debug message keeps its
// picture; the colour pane agrees with the channel panes of the JPEG channel
// exchange. A small picture then goes through our writers and back: the PNG
// keeps the colour pane and the opacity, the BMP the composed picture.

#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "PictureChecks.h"
#include "diagnostics/DebugMessage.h"
#include "foundation/core/Exception.h"
#include "foundation/streams/MemoryStream.h"
#include "raster/decoding/PictureLimits.h"

using namespace Varno::Common;
using namespace Varno::Common::Raster;
using Tessera::Fuzz::Require;
using Tessera::Fuzz::RequirePaneLayout;
using Tessera::Fuzz::SamePixels;

namespace {

// Pictures of up to this many pixels go through the writers as well.
constexpr int64_t kRoundTripPixels = 1 << 16;

// Debug messages of partial decodes ("PngImage.Load error", ...) during one load.
int32_t gPartialDecodes = 0;

void CountMessage(int32_t kind, const std::u16string& title, const std::u16string&) {
    if (kind == 2 && title.size() > 11 && title.compare(title.size() - 11, 11, u".Load error") == 0) ++gPartialDecodes;
}

// After the JPEG channel exchange the colour pane is made of the (swapped) channel panes.
void RequireMergedChannels(const TRaster& raster) {
    if (raster.GetPane(rpR) == nullptr) return;
    for (int32_t row = 0; row < raster.GetHeight(); ++row) {
        const uint8_t* colour = raster.PaneRow(rpRGB, row);
        const uint8_t *red = raster.PaneRow(rpR, row), *green = raster.PaneRow(rpG, row),
                      *blue = raster.PaneRow(rpB, row);
        for (size_t k = 0; k < 3 * static_cast<size_t>(raster.GetWidth()); k += 3)
            Require(colour[k] == blue[k] && colour[k + 1] == green[k] && colour[k + 2] == red[k],
                    "each colour byte is its channel pane's");
    }
}

void Setup() {
    static const bool done = [] {
        SetDecoderMemoryLimit(Tessera::Fuzz::kFuzzDecoderLimit);
        DebugTools::SetDebugMessageSink(&CountMessage);
        return true;
    }();
    (void)done;
}

void Load(TRaster& raster, std::vector<uint8_t>& bytes) {
    Streams::TCustomMemoryStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
    raster.LoadFromStream(stream);
}

void RoundTrip(TRaster& raster) {
    Streams::TMemoryStream png;
    raster.SavePNGImageToStream(png);
    TRaster fromPng;
    png.Seek(0, Streams::TSeekOrigin::soBeginning);
    fromPng.LoadFromStream(png);
    RequirePaneLayout(fromPng);
    Require(SamePixels(raster, rpRGB, fromPng, rpRGB), "our PNG reads back with the same colour pane");
    if (raster.GetPane(rpAlpha) != nullptr)
        Require(SamePixels(raster, rpAlpha, fromPng, rpAlpha), "our PNG reads back with the same opacity");
    else
        Require(fromPng.GetPane(rpAlpha) == nullptr, "an opaque picture stays opaque");

    Streams::TMemoryStream bmp;
    raster.SaveBitmapToStream(bmp);
    const TRasterPane shown = raster.ReprestationPane();
    TRaster fromBmp;
    bmp.Seek(0, Streams::TSeekOrigin::soBeginning);
    fromBmp.LoadFromStream(bmp);
    RequirePaneLayout(fromBmp);
    Require(SamePixels(raster, shown, fromBmp, rpRGB), "our BMP reads back as the picture it shows");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Setup();
    std::vector<uint8_t> bytes(data, data + size);
#ifdef TESSERA_FUZZ_SIGNATURE
    if (bytes.size() < 2) return 0;
    bytes[0] = static_cast<uint8_t>(TESSERA_FUZZ_SIGNATURE & 0xFF);
    bytes[1] = static_cast<uint8_t>(TESSERA_FUZZ_SIGNATURE >> 8);
#endif
    gPartialDecodes = 0;
    TRaster raster;
    try {
        Load(raster, bytes);
    } catch (const Exception& error) {
        Require(error.what()[0] != 0, "an error says what is wrong");
        Require(!raster.HasImage() && raster.GetPane(rpRGB) == nullptr, "a failed load leaves the raster empty");
        return 0;
    }
    RequirePaneLayout(raster);
    RequireMergedChannels(raster);
    if (gPartialDecodes > 0) Require(raster.HasImage(), "a partial decode keeps its picture");
    if (bytes.size() < 2) Require(!raster.HasImage(), "fewer than 2 bytes give an empty raster");
    if (raster.HasImage() && int64_t{raster.GetWidth()} * raster.GetHeight() <= kRoundTripPixels) RoundTrip(raster);
    return 0;
}
