/*
 * Writes small lossless WebP pictures through libwebp and loads them back through the raster,
 * comparing the colour, the opacity and the pane that takes the default colour. The other tests
 * feed damaged input: a file cut in half, a RIFF file of another kind, and a small picture cut at
 * each possible length. They pin down which damage raises an exception, which is sent as a debug
 * message, and what the raster holds afterwards.
 */
#include <gtest/gtest.h>

#include "InputChecks.h"
#include "DebugMessageCapture.h"
#include "InputFixtures.h"
#include "foundation/streams/MemoryStream.h"
#include "raster/Raster.h"
#include "raster/webp/LibWEBP.h"
#include "ExpectThrow.h"

using namespace Varno::Common;
using namespace Varno::Common::Raster;
using namespace Testing;

namespace {

// A lossless WebP file of the picture, written by libwebp through the binding.
TBytes EncodeWebP(const TPicture& picture) {
    // An empty Alpha marks an opaque picture: the image then gets no opacity plane and the alpha
    // rows below are skipped.
    TLibWEBPImage image(static_cast<uint32_t>(picture.Width), static_cast<uint32_t>(picture.Height),
                        !picture.Alpha.empty());
    for (int32_t y = 0; y < picture.Height; ++y) {
        std::memcpy(image.GetScanline(y), picture.At(0, y), 3 * static_cast<size_t>(picture.Width));
        if (!picture.Alpha.empty())
            std::memcpy(image.GetAlphaScanline(y), picture.Alpha.data() + static_cast<size_t>(y) * picture.Width,
                        static_cast<size_t>(picture.Width));
    }
    Streams::TMemoryStream stream;
    image.SaveToStream(stream);
    // This memory belongs to the stream, which ends with the function, so the bytes are copied
    // out.
    const auto* bytes = static_cast<const uint8_t*>(stream.GetMemory());
    return TBytes(bytes, bytes + stream.GetSize());
}

} // namespace

TEST(WebPInput, LosslessPicturesReadBackWithTheirOpacity) {
    for (bool withAlpha : {false, true}) {
        TPicture picture = DistinctPicture(19, 11, 50, withAlpha);
        // Lossless WebP may change the colour under opacity 0; keep every pixel visible.
        for (uint8_t& a : picture.Alpha) a = static_cast<uint8_t>(a | 1);
        const TBytes file = EncodeWebP(picture);
        ASSERT_EQ((std::string(file.begin(), file.begin() + 4)), "RIFF");
        TRaster raster;
        raster.SetDefaultColor(0x00445566);
        Load(raster, file);
        ExpectPaneIs(raster, rpRGB, picture, 0, 0, withAlpha ? "with alpha" : "opaque");
        EXPECT_EQ(raster.HasAlpha(), withAlpha);
        if (!withAlpha) continue;
        ExpectPaneIs(raster, rpAlpha, AlphaAsGrey(picture));
        ASSERT_NE(raster.GetPane(rpBetha), nullptr);
        EXPECT_EQ(PixelAt(raster, rpBetha, 3, 4), (TBgr{0x44, 0x55, 0x66})); // R 0x66, G 0x55, B 0x44
    }
}

TEST(WebPInput, AFileCutAfterItsHeaderKeepsItsSizeAndSendsTheDecoderError) {
    TBytes file = EncodeWebP(DistinctPicture(64, 48, 51));
    // Half the file still holds the RIFF header and the picture size but not all the pixel data,
    // so the size is known before decoding fails.
    file.resize(file.size() / 2);
    TRaster raster;
    TesseraTest::TDebugMessageCapture messages;
    ASSERT_NO_THROW(Load(raster, file));
    EXPECT_EQ(raster.GetWidth(), 64);
    EXPECT_EQ(raster.GetHeight(), 48);
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_EQ(messages.Texts()[0].Kind, 2);
    EXPECT_EQ(messages.Texts()[0].Title, "WEBPImage.Load error");
    // rfind with start 0 can match just at the beginning, so a result of 0 means the text starts
    // with this prefix.
    EXPECT_EQ(messages.Texts()[0].Text.rfind("EWEBPException: ", 0), 0u) << messages.Texts()[0].Text;
}

TEST(WebPInput, ARiffFileThatIsNotWebPRaisesTheStatusError) {
    const TBytes riff = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'};
    TRaster raster;
    EXPECT_TRUE(TesseraTest::Throws<EWEBPException>(
        [&] { Load(raster, riff); },
        [](const EWEBPException& error) {
            EXPECT_NE(error.Message().find("\r\nReason: WebPGetFeatures"), std::string::npos) << error.Message();
        }));
    EXPECT_FALSE(raster.HasImage());
}

TEST(WebPInput, EveryTruncationIsAnErrorOrAPicture) {
    const TBytes file = EncodeWebP(DistinctPicture(7, 5, 52, true));
    // The range includes 0, an empty stream, and the full size, the uncut file.
    for (size_t length = 0; length <= file.size(); ++length) {
        TRaster raster;
        TesseraTest::TDebugMessageCapture messages;
        try {
            Load(raster, TBytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length)));
        } catch (const Exception&) {
            EXPECT_FALSE(raster.HasImage()) << length;
            continue;
        }
        // A cut load may also end without an exception, as in the half-file test; a picture that
        // exists must then have its true width.
        if (raster.HasImage()) EXPECT_EQ(raster.GetWidth(), 7) << length;
    }
}
