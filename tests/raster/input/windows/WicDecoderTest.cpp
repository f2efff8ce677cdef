// The Windows decoders (WIC) under Wine: pictures made by PIL and cjpeg and
// by our own BMP and PNG writers, read back pixel for pixel (JPEG within a
// tolerance), the PNG rows by colour type, the partial decode, the limits and
// the COM apartment of the calling thread.

#include <objbase.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Fixtures.h"
#include "foundation/streams/MemoryStream.h"
#include "raster/Graphic.h"
#include "raster/Raster.h"
#include "raster/input/PlatformDecoders.h"
#include "raster/decoding/PictureLimits.h"
#include "tests/raster/webp/WebPTestSupport.h"
#include "ExpectThrow.h"

namespace {

using namespace TesseraTest;
using Varno::Common::Raster::CreatePlatformDecoder;
using Varno::Common::Raster::CreatePlatformPngDecoder;
using Varno::Common::Raster::EInvalidGraphic;
using Varno::Common::Raster::EPictureTooLarge;
using Varno::Common::Raster::IPictureDecoder;
using Varno::Common::Raster::TBitmap24;
using Varno::Common::Raster::TPlatformPicture;
using Varno::Common::Raster::TRaster;
using Varno::Common::Streams::TMemoryStream;

using TBytes = std::vector<uint8_t>;

// The sides differ, so exchanged width and height fail the size checks. 13 pixels of 3 bytes make
// 39, not a multiple of 4, so BMP row padding is exercised too.
constexpr int32_t kWidth = 13;
constexpr int32_t kHeight = 7;

std::unique_ptr<TMemoryStream> StreamOf(const TBytes& bytes) {
    auto stream = std::make_unique<TMemoryStream>();
    stream->Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    // Writing leaves the position at the end, and the decoders read from the current position.
    stream->SetPosition(0);
    return stream;
}

// Pixel (x, y) of a picture drawn on white, by what the file holds.
enum class TExpect {
    exColour,      // the pattern's colour
    exBlended,     // the pattern's colour over white by its alpha
    exGrey,        // the pattern's green as grey
    exGreyBlended, // that grey over white by the pattern's alpha
    exKeyed        // the colour, but the top-left pixel transparent (white)
};

// Computes what a pixel should look like from the pattern function alone, so the comparison does
// not depend on any decoder. Results drawn on white carry opacity 255; exColour hands back the
// pattern's pixel with its own alpha, which the callers do not compare.
TPixel Expected(TExpect expect, int32_t x, int32_t y) {
    const TPixel p = PatternPixel(x, y, kWidth, kHeight);
    // The operands are promoted to int, so the products do not overflow a byte. Colour 100 at
    // alpha 128 gives (12800 + 255 * 127) / 255 = 177, rounded down; alpha 0 gives 255 and alpha
    // 255 the colour itself. A decoder that rounds differently can be off by one, hence the
    // tolerance of 1 for blended pictures.
    const auto over = [&](uint8_t c) { return static_cast<uint8_t>((c * p.A + 255 * (255 - p.A)) / 255); };
    switch (expect) {
    case TExpect::exColour: return p;
    case TExpect::exBlended: return {over(p.B), over(p.G), over(p.R), 255};
    case TExpect::exGrey: return {p.G, p.G, p.G, 255};
    case TExpect::exGreyBlended: return {over(p.G), over(p.G), over(p.G), 255};
    case TExpect::exKeyed: return x == 0 && y == 0 ? TPixel{255, 255, 255, 255} : p;
    }
    // Reached just for a value outside the enumeration, so that each path returns a pixel.
    return p;
}

// The largest difference between the drawn picture and what is expected.
int DrawnDistance(IPictureDecoder& decoder, TExpect expect) {
    // Nothing here paints a background, so the white that Expected blends over has to come from
    // the new surface or from Draw.
    TBitmap24 surface(kWidth, kHeight);
    surface.LockSurface();
    decoder.Draw(surface, 0, 0);
    int worst = 0;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            // Surface rows hold 3 bytes a pixel in the order blue, green, red, so pixel 2 starts
            // at byte 6.
            const uint8_t* got = surface.ScanLine(y) + 3 * x;
            const TPixel want = Expected(expect, x, y);
            // One maximum runs over all pixels and channels, so a single wrong channel is enough
            // to exceed the tolerance.
            worst = std::max({worst, Distance(got[0], want.B), Distance(got[1], want.G), Distance(got[2], want.R)});
        }
    return worst;
}

TEST(WicDecoder, PicturesOfOtherEncodersDrawAsTheyWereMade) {
    struct TCase {
        const char* File;
        TPlatformPicture Format;
        TExpect Expect;
        int Tolerance;
    };
    // Opaque lossless pictures must match exactly, blended ones may differ by the rounding of 1,
    // and JPEG loses detail and gets 8. The palette PNG and the GIF carry one transparent pixel,
    // at the top left, which must show white.
    const TCase cases[] = {
        {"pattern.bmp", TPlatformPicture::ppBitmap, TExpect::exColour, 0},
        {"pattern-rgb.png", TPlatformPicture::ppPng, TExpect::exColour, 0},
        {"pattern-rgba.png", TPlatformPicture::ppPng, TExpect::exBlended, 1},
        {"pattern-grey.png", TPlatformPicture::ppPng, TExpect::exGrey, 0},
        {"pattern-grey16.png", TPlatformPicture::ppPng, TExpect::exGrey, 0},
        {"pattern-grey-alpha.png", TPlatformPicture::ppPng, TExpect::exGreyBlended, 1},
        {"pattern-palette.png", TPlatformPicture::ppPng, TExpect::exKeyed, 0},
        {"pattern.gif", TPlatformPicture::ppGif, TExpect::exKeyed, 0},
        {"pattern.tif", TPlatformPicture::ppTiff, TExpect::exColour, 0},
        {"pattern-rgba.tif", TPlatformPicture::ppTiff, TExpect::exBlended, 1},
        {"pattern.jpg", TPlatformPicture::ppJpeg, TExpect::exColour, 8},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        const TBytes bytes = Fixture(c.File);
        // Fixture returns no bytes for an unknown name, so a misspelt file stops here and not in
        // the decoder.
        ASSERT_FALSE(bytes.empty());
        auto stream = StreamOf(bytes);
        const auto decoder = CreatePlatformDecoder(c.Format);
        decoder->LoadFromStream(*stream);
        // Loading must consume the stream up to the end of the picture, which here is the end of
        // the file.
        EXPECT_EQ(stream->GetPosition(), stream->GetSize());
        // The size checks are assertions because DrawnDistance draws and compares exactly kWidth x
        // kHeight pixels.
        ASSERT_EQ(decoder->GetWidth(), kWidth);
        ASSERT_EQ(decoder->GetHeight(), kHeight);
        EXPECT_LE(DrawnDistance(*decoder, c.Expect), c.Tolerance);
    }
}

TEST(WicDecoder, PngRowsFollowTheColourTypeOfTheFile) {
    struct TCase {
        const char* File;
        int32_t ColorType;
    };
    // The numbers are PNG's own colour types: 0 grey, 2 colour, 4 grey with alpha, 6 colour with
    // alpha. The 16-bit grey file reports 0 as well, since depth is not part of the type.
    for (const TCase& c : {TCase{"pattern-rgb.png", 2}, TCase{"pattern-rgba.png", 6}, TCase{"pattern-grey.png", 0},
                           TCase{"pattern-grey16.png", 0}, TCase{"pattern-grey-alpha.png", 4}}) {
        SCOPED_TRACE(c.File);
        auto stream = StreamOf(Fixture(c.File));
        const auto decoder = CreatePlatformPngDecoder();
        decoder->LoadFromStream(*stream);
        EXPECT_EQ(decoder->GetColorType(), c.ColorType);
        const bool grey = c.ColorType == 0 || c.ColorType == 4;
        const bool alpha = c.ColorType == 4 || c.ColorType == 6;
        for (int32_t y = 0; y < kHeight; ++y) {
            // A colour row has one byte a pixel for grey files and three for the others; opacity
            // is a separate row of one byte a pixel, read just for types 4 and 6. Unlike Draw,
            // these rows hold the colour before any blending.
            const uint8_t* colour = decoder->ColorRow(y);
            const uint8_t* opacity = decoder->AlphaRow(y);
            for (int32_t x = 0; x < kWidth; ++x) {
                const TPixel p = PatternPixel(x, y, kWidth, kHeight);
                if (grey) {
                    // The 16-bit file is compared with the same 8-bit values, so its samples must
                    // arrive reduced to one byte.
                    ASSERT_EQ(colour[x], p.G) << x << ", " << y;
                } else {
                    ASSERT_EQ(TBytes(colour + 3 * x, colour + 3 * x + 3), (TBytes{p.B, p.G, p.R})) << x << ", " << y;
                }
                if (alpha) {
                    ASSERT_EQ(opacity[x], p.A) << x << ", " << y;
                }
            }
        }
    }
}

// A raster of the pattern written by our writers.
TBytes OurPicture(bool png, bool alpha) {
    TRaster raster;
    // The size comes first because the panes filled below are laid out by it.
    raster.SetSize(kWidth, kHeight);
    raster.LockPane(Varno::Common::Raster::rpRGB);
    if (alpha) raster.InitPane(Varno::Common::Raster::rpAlpha);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            const TPixel p = PatternPixel(x, y, kWidth, kHeight);
            uint8_t* colour = raster.PaneRow(Varno::Common::Raster::rpRGB, y) + 3 * x;
            colour[0] = p.B;
            colour[1] = p.G;
            colour[2] = p.R;
            if (alpha) {
                // The raster's opacity pane has three bytes a pixel, unlike the decoder's AlphaRow
                // with one, so the alpha is written three times as a grey.
                uint8_t* opacity = raster.PaneRow(Varno::Common::Raster::rpAlpha, y) + 3 * x;
                opacity[0] = opacity[1] = opacity[2] = p.A;
            }
        }
    TMemoryStream stream;
    if (png)
        raster.SavePNGImageToStream(stream);
    else
        raster.SaveBitmapToStream(stream);
    // The memory is the stream's own and the stream is local, so the result has to be a copy.
    const auto* memory = static_cast<const uint8_t*>(stream.GetMemory());
    return TBytes(memory, memory + stream.GetSize());
}

TEST(WicDecoder, PicturesOfOurWritersReadBackExactly) {
    struct TCase {
        const char* Name;
        bool Png, Alpha;
        TPlatformPicture Format;
        TExpect Expect;
    };
    const TCase cases[] = {
        {"BMP", false, false, TPlatformPicture::ppBitmap, TExpect::exColour},
        {"PNG", true, false, TPlatformPicture::ppPng, TExpect::exColour},
        {"PNG with alpha", true, true, TPlatformPicture::ppPng, TExpect::exBlended},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto stream = StreamOf(OurPicture(c.Png, c.Alpha));
        const auto decoder = CreatePlatformDecoder(c.Format);
        decoder->LoadFromStream(*stream);
        ASSERT_EQ(decoder->GetWidth(), kWidth);
        // The writers lose nothing; the 1 allowed with alpha covers the rounding when the picture
        // is blended over white.
        EXPECT_LE(DrawnDistance(*decoder, c.Expect), c.Alpha ? 1 : 0);
    }
}

TEST(WicDecoder, TheRasterLoadsEveryFormatThroughThem) {
    struct TCase {
        const char* File;
        TExpect Colour; // the colour pane
        bool Alpha;     // an opacity pane with the pattern's alpha
    };
    // A PNG with alpha keeps its unblended colour and gets an opacity pane, while the TIFF with
    // alpha arrives already blended over white and without one. The keyed pixel of the palette PNG
    // and the GIF likewise becomes white in the colour pane, and HasAlpha stays false.
    const TCase cases[] = {
        {"pattern.bmp", TExpect::exColour, false},         {"pattern-rgb.png", TExpect::exColour, false},
        {"pattern-rgba.png", TExpect::exColour, true},     {"pattern-grey.png", TExpect::exGrey, false},
        {"pattern-grey-alpha.png", TExpect::exGrey, true}, {"pattern-palette.png", TExpect::exKeyed, false},
        {"pattern.gif", TExpect::exKeyed, false},          {"pattern.tif", TExpect::exColour, false},
        {"pattern-rgba.tif", TExpect::exBlended, false},   {"pattern.jpg", TExpect::exColour, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        auto stream = StreamOf(Fixture(c.File));
        TRaster raster;
        raster.LoadFromStream(*stream);
        ASSERT_EQ(raster.GetWidth(), kWidth);
        ASSERT_EQ(raster.GetHeight(), kHeight);
        EXPECT_EQ(raster.HasAlpha(), c.Alpha);
        // The same limits as for drawing: 8 for JPEG, 1 where blending rounds, otherwise 0. One
        // tolerance serves the colour and the opacity, since both go into worst.
        const int tolerance = std::string(c.File) == "pattern.jpg" ? 8 : c.Colour == TExpect::exBlended ? 1 : 0;
        int worst = 0;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                const uint8_t* got = raster.PaneRow(Varno::Common::Raster::rpRGB, y) + 3 * x;
                const TPixel want = Expected(c.Colour, x, y);
                worst = std::max({worst, Distance(got[0], want.B), Distance(got[1], want.G), Distance(got[2], want.R)});
                if (c.Alpha) {
                    const uint8_t* opacity = raster.PaneRow(Varno::Common::Raster::rpAlpha, y) + 3 * x;
                    // One byte of the three is compared with the pattern's alpha.
                    worst = std::max(worst, Distance(opacity[0], PatternPixel(x, y, kWidth, kHeight).A));
                }
            }
        EXPECT_LE(worst, tolerance);
    }
}

TEST(WicDecoder, ADecoderStartsAtTheStreamPosition) {
    TBytes bytes = {'j', 'u', 'n', 'k'};
    const TBytes gif = Fixture("pattern.gif");
    bytes.insert(bytes.end(), gif.begin(), gif.end());
    auto stream = StreamOf(bytes);
    // Skips the four bytes of junk. A decoder that went back to position 0 would meet them in
    // place of the GIF signature.
    stream->SetPosition(4);
    const auto decoder = CreatePlatformDecoder(TPlatformPicture::ppGif);
    decoder->LoadFromStream(*stream);
    EXPECT_EQ(DrawnDistance(*decoder, TExpect::exKeyed), 0);
}

TEST(WicDecoder, DataThatIsNoPictureIsAnErrorWithoutASize) {
    struct TCase {
        const char* Name;
        TBytes Bytes;
        TPlatformPicture Format;
    };
    // None of these yields a readable header for the format asked for: no bytes at all, a
    // signature with too little behind it, a PNG given to the GIF decoder, and a TIFF header of 6
    // bytes where 8 are needed.
    const TCase cases[] = {
        {"empty", {}, TPlatformPicture::ppPng},
        {"BMP signature only", {'B', 'M', 1, 2, 3}, TPlatformPicture::ppBitmap},
        {"GIF of another format", Fixture("pattern-rgb.png"), TPlatformPicture::ppGif},
        {"TIFF header cut", {'I', 'I', 42, 0, 8, 0}, TPlatformPicture::ppTiff},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto stream = StreamOf(c.Bytes);
        const auto decoder = CreatePlatformDecoder(c.Format);
        EXPECT_TRUE(TesseraTest::Throws<EInvalidGraphic>(
            [&] { decoder->LoadFromStream(*stream); },
            [](const EInvalidGraphic& e) {
                EXPECT_NE(std::string(e.what()).find("picture cannot be decoded"), std::string::npos) << e.what();
            }));
        // No header was read, so the size must stay 0 x 0; a cut later in the file, as in the next
        // test, keeps it.
        EXPECT_EQ(decoder->GetWidth(), 0);
        EXPECT_EQ(decoder->GetHeight(), 0);
    }
}

TEST(WicDecoder, PicturesCutInTheirPixelDataKeepTheirSize) {
    const TBytes png = OurPicture(true, false);
    const TBytes bmp = Fixture("pattern.bmp");
    struct TCase {
        const char* Name;
        TBytes Bytes;
        TPlatformPicture Format;
        int32_t MissingRow; // a row whose data is cut away
    };
    // The PNG keeps its signature, its header (33 bytes) and a part of its
    // image data; the BMP its headers and its bottom rows.
    const TCase cases[] = {
        {"PNG", TBytes(png.begin(), png.begin() + 33 + 20), TPlatformPicture::ppPng, kHeight - 1},
        {"BMP", TBytes(bmp.begin(), bmp.begin() + 54 + 100), TPlatformPicture::ppBitmap, 0},
    };
    // The 33 bytes are the PNG signature of 8 and the header chunk of 25. The 54 are the BMP file
    // header of 14 and the info header of 40; at 24 bits a row takes 40 bytes with padding, so 100
    // bytes hold two and a half rows. BMP stores the bottom row first, so row 0 is missing there,
    // while in the PNG it is the last row.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto stream = StreamOf(c.Bytes);
        const auto decoder = CreatePlatformDecoder(c.Format);
        // The load reports the damage, yet the size read from the header remains and the decoder
        // can still be drawn.
        EXPECT_THROW(decoder->LoadFromStream(*stream), EInvalidGraphic);
        EXPECT_EQ(decoder->GetWidth(), kWidth);
        EXPECT_EQ(decoder->GetHeight(), kHeight);
        // What could not be decoded draws black, not as the pattern (whose last pixel there is not black).
        TBitmap24 surface(kWidth, kHeight);
        surface.LockSurface();
        decoder->Draw(surface, 0, 0);
        // The last pixel of the missing row, 3 * 12 = 36 bytes in; its three channels must all be
        // 0.
        const uint8_t* missing = surface.ScanLine(c.MissingRow) + 3 * (kWidth - 1);
        EXPECT_EQ(TBytes(missing, missing + 3), TBytes(3, 0));
    }
}

TEST(WicDecoder, APictureAboveTheMemoryLimitIsRefusedBeforeItsPixels) {
    // 13 x 7 pixels take 3 bytes each as samples and 4 in the decoder's buffer: 637 bytes.
    const int64_t previous = Varno::Common::Raster::SetDecoderMemoryLimit(636);
    // With 636 in force the picture lacks one byte: 13 * 7 = 91 pixels, times 7 bytes, is 637.
    auto stream = StreamOf(Fixture("pattern.bmp"));
    const auto decoder = CreatePlatformDecoder(TPlatformPicture::ppBitmap);
    EXPECT_THROW(decoder->LoadFromStream(*stream), EPictureTooLarge);
    // A refusal for size leaves the decoder without dimensions, as unreadable data does.
    EXPECT_EQ(decoder->GetWidth(), 0);
    // Exactly the needed amount is admitted, so the limit is inclusive.
    Varno::Common::Raster::SetDecoderMemoryLimit(637);
    // The refused load may have moved the position; the second try reuses the same decoder and
    // stream and must start at the first byte.
    stream->SetPosition(0);
    EXPECT_NO_THROW(decoder->LoadFromStream(*stream));
    // Puts back the earlier limit so that later tests do not run under 637 bytes. The checks above
    // are expectations, not assertions, so a failed one still reaches this line.
    Varno::Common::Raster::SetDecoderMemoryLimit(previous);
}

TEST(WicDecoder, TheCallingThreadKeepsItsComApartment) {
    // A thread without COM: the decoder leaves it without COM.
    HRESULT after = E_FAIL;
    // COM is initialized per thread, so a new thread gives a known starting state, whatever the
    // test's own thread has done.
    std::thread plain([&] {
        auto stream = StreamOf(Fixture("pattern.jpg"));
        CreatePlatformDecoder(TPlatformPicture::ppJpeg)->LoadFromStream(*stream);
        // The result shows what the decoder left behind: S_OK if the thread had no COM, S_FALSE if
        // it was still initialized in this mode, and an error if it was left in the other mode.
        after = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // Each successful CoInitializeEx, S_FALSE included, needs its own CoUninitialize.
        if (SUCCEEDED(after)) CoUninitialize();
    });
    // The thread writes after, so it may be read only once the thread has ended.
    plain.join();
    EXPECT_EQ(after, S_OK);

    // A single-threaded apartment: decoding works in it and leaves it as it was.
    HRESULT again = E_FAIL;
    int32_t width = 0;
    std::thread apartment([&] {
        // On this early return width stays 0 and again stays E_FAIL, so both checks after the join
        // fail.
        if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return;
        auto stream = StreamOf(Fixture("pattern.tif"));
        const auto decoder = CreatePlatformDecoder(TPlatformPicture::ppTiff);
        decoder->LoadFromStream(*stream);
        width = decoder->GetWidth();
        // S_FALSE is the wanted answer here: the thread is still in the single-threaded apartment
        // it entered, so the decoder has not undone the caller's initialization.
        again = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        if (SUCCEEDED(again)) CoUninitialize();
        // Balances the first CoInitializeEx; the call before it balanced the second.
        CoUninitialize();
    });
    apartment.join();
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(again, S_FALSE);
}

} // namespace
