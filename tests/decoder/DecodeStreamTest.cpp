// Pictures as files: the generator's PNG and BMP read back through
// DecodeStream, a raster's colour pane through DecodeRaster, and a stream
// that is no picture raising the raster's error.

#include <gtest/gtest.h>

#include <stdexcept>

#include "decoder/QRDecoder.h"
#include "foundation/streams/MemoryStream.h"
#include "generator/QRCodeRaster.h"

namespace {

using namespace Varno::Common;

struct TSaved {
    const char* Name;
    bool Png;
    int32_t Color, Background; // 0x00BBGGRR
    bool LightOnDark;          // as grey: 0.299 R + 0.587 G + 0.114 B
};

TEST(DecodeStream, ReadsTheGeneratorsPngAndBmp) {
    const TSaved cases[] = {
        {"PNG", true, 0x000000, 0xFFFFFF, false},
        {"BMP", false, 0x000000, 0xFFFFFF, false},
        {"coloured PNG", true, 0x802010, 0xC0F0FF, false}, // dark blue on pale yellow
        {"light on dark BMP", false, 0xFFFFFF, 0x202020, true},
        // Red (grey 76) on blue (grey 29) is light on dark, whatever the numbers say.
        {"red on blue PNG", true, 0x0000FF, 0xFF0000, true},
    };
    for (const TSaved& c : cases) {
        SCOPED_TRACE(c.Name);
        QRCodeGenerator::TQRCodeRaster raster;
        raster.Generate(c.Color, c.Background, 0, 200, 4, u"https://example.org/tessera?read=1");
        Streams::TMemoryStream stream;
        if (c.Png) {
            raster.SavePNGImageToStream(stream);
        } else {
            raster.SaveBitmapToStream(stream);
        }
        stream.SetPosition(0);
        const auto symbols = QRDecoder::DecodeStream(stream);
        ASSERT_EQ(symbols.size(), 1u);
        EXPECT_EQ(symbols[0].Text, "https://example.org/tessera?read=1");
        EXPECT_EQ(symbols[0].LightOnDark, c.LightOnDark);
        // The raster itself reads the same.
        const auto direct = QRDecoder::DecodeRaster(raster);
        ASSERT_EQ(direct.size(), 1u);
        EXPECT_EQ(direct[0].Text, symbols[0].Text);
    }
}

TEST(DecodeStream, EmptyRasterReadsNothingAndNonPicturesRaise) {
    Raster::TRaster empty;
    EXPECT_TRUE(QRDecoder::DecodeRaster(empty).empty());
    Streams::TMemoryStream stream;
    const char text[] = "this is not a picture";
    stream.Write(text, sizeof text);
    stream.SetPosition(0);
    EXPECT_ANY_THROW(QRDecoder::DecodeStream(stream));
}

} // namespace
