/*
 * Runs every input format through the raster's stream loading and checks the three ways a load can
 * end: a complete picture, a partial picture with one debug message, or an exception that leaves
 * the raster empty. What decides between the last two is whether the decoder had learned the
 * picture's size before the data failed. SmallFiles supplies one 9 x 7 file per format to the
 * tests that loop over formats, while LoadError turns a refused load into its message text. The
 * last test exchanges pictures with a partner object that can only save to and load from a stream.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "InputChecks.h"
#include "DebugMessageCapture.h"
#include "InputFixtures.h"
#include "foundation/core/Exception.h"
#include "foundation/streams/MemoryStream.h"
#include "raster/Raster.h"
#include "raster/input/StreamPersist.h"

using namespace Varno::Common;
using namespace Varno::Common::Raster;
using namespace Testing;

namespace {

// A raster holding panes of another size, to see that a load drops them.
void FillWithPanes(TRaster& raster) {
    // The fixtures from SmallFiles are 9 x 7, so a pane surviving from this 10 x 10 raster would
    // have the wrong size as well as stale pixels.
    raster.SetSize(10, 10, false);
    raster.LockPane(rpRGB);
    raster.LockPane(rpAlpha);
    raster.LockPane(rpR);
    raster.LockPane(rpHLS);
}

// Counts the slots that hold a pane; 0 after a load shows that nothing of the earlier picture was
// kept.
int PaneCount(const TRaster& raster) {
    int count = 0;
    for (int32_t slot = 0; slot < kPaneCount; ++slot)
        count += raster.GetPane(static_cast<TRasterPane>(slot)) != nullptr;
    return count;
}

// Returns the message of the exception a load raises, and checks on the way that the raster was
// left empty. Only Exception is caught, so an error of an unrelated type escapes and fails the
// calling test.
std::string LoadError(const TBytes& bytes) {
    TRaster raster;
    try {
        Load(raster, bytes);
    } catch (const Exception& error) {
        EXPECT_FALSE(raster.HasImage());
        return error.Message();
    }
    return "(no error)";
}

// One fixture per format read through the platform decoders and the icon reader.
struct TFormat {
    const char* Name;
    TBytes File;
    TPicture Picture;
};

// Builds the 9 x 7 files with the pixels each should give. The PNG with alpha uses the same seed
// as the plain one, so both are compared with one picture. The JPEG files use smooth gradients
// instead, because distinct neighbouring colours would not survive lossy coding.
std::vector<TFormat> SmallFiles() {
    const TPicture picture = DistinctPicture(9, 7, 21);
    const TPicture smooth = SmoothPicture(9, 7);
    TRaster bmp;
    bmp.SetSize(9, 7, false);
    bmp.LockPane(rpRGB);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) std::memcpy(bmp.PaneRow(rpRGB, y) + 3 * x, picture.At(x, y), 3);
    // The BMP comes from the raster's own writer, so this entry checks that writer and the reader
    // against each other. The bytes belong to bmpFile and are copied into the result before it
    // goes out of scope.
    Streams::TMemoryStream bmpFile;
    bmp.SaveBitmapToStream(bmpFile);
    const auto* bmpBytes = static_cast<const uint8_t*>(bmpFile.GetMemory());
    TGifLayout gif{9, 7, 0, 0, 9, 7, false, -1, {}, {}};
    TPicture gifPicture{9, 7, {}, {}};
    for (int i = 0; i < 16; ++i)
        gif.PaletteRgb.insert(gif.PaletteRgb.end(), {uint8_t(i * 16), uint8_t(255 - i * 8), uint8_t(i * 5)});
    // Stepping by 7 through 16 entries gives 0, 7, 14, 5 and so on: neighbours in a row differ and
    // all 16 entries occur within the 63 pixels. The palette is stored red first, the picture blue
    // first, hence the reversed order.
    for (int i = 0; i < 63; ++i) {
        gif.Indices.push_back(uint8_t((i * 7) % 16));
        const uint8_t* rgb = &gif.PaletteRgb[3 * ((i * 7) % 16)];
        gifPicture.Bgr.insert(gifPicture.Bgr.end(), {rgb[2], rgb[1], rgb[0]});
    }
    std::vector<bool> mask(63);
    // Since 9 is a multiple of 3, this marks columns 0, 3 and 6 of every row as transparent. The
    // icon is still expected to show the whole picture, so the colours under the mask must be
    // kept.
    for (size_t i = 0; i < mask.size(); ++i) mask[i] = i % 3 == 0;
    return {
        {"PNG", EncodePng(picture), picture},
        {"PNG with alpha", EncodePng(DistinctPicture(9, 7, 21, true)), picture},
        {"interlaced PNG", EncodePng(picture, true), picture},
        {"JPEG", EncodeJpeg(smooth, TJpegKind::jkJfif), smooth},
        {"progressive JPEG", EncodeJpeg(smooth, TJpegKind::jkProgressive), smooth},
        {"GIF", EncodeGif(gif), gifPicture},
        {"TIFF", EncodeTiff(picture), picture},
        {"BMP", TBytes(bmpBytes, bmpBytes + bmpFile.GetSize()), picture},
        {"icon", BuildIcon({IconImage24(picture, mask)}), picture},
    };
}

// A partner that holds a file's bytes and hands them over unchanged, so a test decides exactly
// what the raster gets to read and can look at exactly what it wrote.
class TPersistentBytes final : public IStreamPersist {
public:
    explicit TPersistentBytes(TBytes bytes = {}) : Bytes(std::move(bytes)) {}
    void LoadFromStream(Streams::TStream& stream) override {
        // Takes what lies between the current position and the end, not the whole stream.
        Bytes.resize(static_cast<size_t>(stream.GetSize() - stream.GetPosition()));
        stream.ReadBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    }
    void SaveToStream(Streams::TStream& stream) override {
        // Thrown before anything is written, so the receiver gets the exception and not half a
        // file.
        if (Fail) throw std::runtime_error("the partner cannot save");
        stream.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    }
    TBytes Bytes;
    bool Fail = false;
};

} // namespace

TEST(LoadFromStream, StreamsShorterThanTwoBytesLeaveTheRasterEmpty) {
    // 0x89 is the first byte of a PNG signature, but one byte cannot fill the two-byte signature.
    // Such a stream counts as no picture: it raises nothing, yet the old panes must still go.
    for (const TBytes& bytes : {TBytes{}, TBytes{0x89}}) {
        TRaster raster;
        FillWithPanes(raster);
        TesseraTest::TDebugMessageCapture messages;
        EXPECT_NO_THROW(Load(raster, bytes)) << bytes.size();
        EXPECT_FALSE(raster.HasImage());
        EXPECT_EQ(PaneCount(raster), 0);
        EXPECT_TRUE(messages.Texts().empty());
    }
}

TEST(LoadFromStream, AnUnknownSignatureNamesItsValueAndTheStreamSize) {
    // A real big-endian TIFF: "MM" is not among the signatures.
    const TBytes bigEndianTiff = EncodeTiff(DistinctPicture(3, 3, 1), true);
    ASSERT_EQ(bigEndianTiff[0], 0x4D);
    EXPECT_EQ(LoadError(bigEndianTiff),
              "Invalid image format.\r\nSignature: 4D4D, StreamSize: " + std::to_string(bigEndianTiff.size()));
    // The signature is the first two bytes read as a little-endian word, so 12 34 is reported as
    // 3412, and 'g' 'i' (67 69) as 6967.
    EXPECT_EQ(LoadError({0x12, 0x34, 0, 0, 0}), "Invalid image format.\r\nSignature: 3412, StreamSize: 5");
    EXPECT_EQ(LoadError({'g', 'i'}), "Invalid image format.\r\nSignature: 6967, StreamSize: 2");
}

TEST(LoadFromStream, ThePictureIsReadFromTheStreamPositionAndTheStreamLeftAfterIt) {
    for (const TFormat& format : SmallFiles()) {
        if (format.Picture.Width != 9) continue;
        // Seven bytes in front and two behind the picture. A TIFF or icon holds offsets counted
        // from its own start, so a reader that counted them from the start of the stream would
        // land seven bytes too early.
        TBytes bytes = {1, 2, 3, 4, 5, 6, 7};
        bytes.insert(bytes.end(), format.File.begin(), format.File.end());
        bytes.insert(bytes.end(), {0xAA, 0xBB});
        Streams::TCustomMemoryStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
        stream.SetPosition(7);
        TRaster raster;
        TesseraTest::TDebugMessageCapture messages;
        raster.LoadFromStream(stream);
        EXPECT_EQ(raster.GetWidth(), 9) << format.Name;
        EXPECT_TRUE(messages.Texts().empty()) << format.Name;
        // Readers that read ahead give back what they did not use; TIFF is read by offsets.
        if (std::string(format.Name) != "TIFF" && std::string(format.Name) != "icon")
            EXPECT_LE(stream.GetPosition(), static_cast<int64_t>(7 + format.File.size())) << format.Name;
    }
}

TEST(LoadFromStream, EveryFormatReplacesPanesOfAnotherSize) {
    for (const TFormat& format : SmallFiles()) {
        TRaster raster;
        FillWithPanes(raster);
        // These two colours are settings of the raster, not part of a picture, and must come
        // through the load unchanged although the panes are replaced.
        raster.SetDefaultColor(0x00102030);
        raster.SetTransparentColor(0x00010101);
        Load(raster, format.File);
        EXPECT_EQ(raster.GetWidth(), 9) << format.Name;
        EXPECT_EQ(raster.GetHeight(), 7) << format.Name;
        EXPECT_EQ(raster.GetPane(rpR), nullptr) << format.Name;
        EXPECT_EQ(raster.GetPane(rpHLS), nullptr) << format.Name;
        EXPECT_EQ(raster.GetDefaultColor(), 0x00102030) << format.Name;
        EXPECT_EQ(raster.GetTransparentColor(), 0x00010101) << format.Name;
        // Found by part of the name, so that the progressive JPEG gets the wider tolerance too;
        // the other formats must match exactly.
        const bool lossy = std::string(format.Name).find("JPEG") != std::string::npos;
        // A picture this small gives the chroma subsampling little room.
        ExpectPaneIs(raster, rpRGB, format.Picture, lossy ? 24 : 0, lossy ? 4 : 0, format.Name);
    }
}

TEST(LoadFromStream, ADecoderFailingAfterTheSizeKeepsThePartialPicture) {
    const TPicture picture = DistinctPicture(40, 30, 8);
    const TPicture smooth = SmoothPicture(40, 300); // tall enough for its scan data to outweigh the tables
    const TGifLayout gif = GreyGif(40, 30);
    auto cut = [](TBytes bytes) {
        // Two thirds of the file, rounded down. For the BMP, 54 bytes of headers and 30 rows of
        // 120 make 3654 bytes, cut to 2436: enough for 19 whole rows, which are rows 29 up to 11
        // of the picture.
        bytes.resize(bytes.size() * 2 / 3);
        return bytes;
    };
    // A TIFF directory can stand after the strips, and a cut would then remove the size along with
    // it. Only the last strip is made unreadable, so the size and the first rows remain.
    TBytes tiff = EncodeTiff(picture);
    BreakLastTiffStrip(tiff);
    struct TCase {
        const char* Title;
        TBytes File;
        TPicture Picture;
        int32_t GoodRow; // a row decoded before the data ended
        int Tolerance;
    } cases[] = {
        {"PngImage.Load error", cut(EncodePng(picture)), picture, 0, 0},
        {"JPEGImage.Load error", cut(EncodeJpeg(smooth, TJpegKind::jkJfif)), smooth, 0, 12},
        {"Bitmap.Load error", cut(BuildBmp({40, 30, 24, 0, {}, {}, TBytes(30 * 120, 0x5A)})), {}, 29, 0},
        {"GIFImage.Load error", cut(EncodeGif(gif)), GreyGifPicture(gif), 0, 0},
        {"WICImage.Load error", tiff, picture, 0, 0},
    };
    // The BMP rows are stored bottom-up: its bottom row is read first.
    cases[2].Picture = TPicture{40, 30, TBytes(40 * 30 * 3, 0x5A), {}};
    for (const TCase& c : cases) {
        TRaster raster;
        TesseraTest::TDebugMessageCapture messages;
        ASSERT_NO_THROW(Load(raster, c.File)) << c.Title;
        // Asserted, not just expected, because the next line takes the first message.
        ASSERT_EQ(messages.Texts().size(), 1u) << c.Title;
        const auto message = messages.Texts()[0];
        EXPECT_EQ(message.Kind, 2) << c.Title;
        EXPECT_EQ(message.Title, c.Title);
        EXPECT_EQ(message.Text.rfind("EInvalidGraphic: Invalid ", 0), 0u) << message.Text;
        ASSERT_EQ(raster.GetWidth(), 40) << c.Title;
        ASSERT_EQ(raster.GetHeight(), c.Picture.Height) << c.Title;
        // Only the one row known to be decoded is compared; what the rows after the break hold is
        // left open.
        for (int x = 0; x < 40; ++x)
            for (int ch = 0; ch < 3; ++ch)
                ASSERT_NEAR(raster.PaneRow(rpRGB, c.GoodRow)[3 * x + ch], c.Picture.At(x, c.GoodRow)[ch], c.Tolerance)
                    << c.Title << " x " << x;
    }
}

TEST(LoadFromStream, AFailureBeforeTheSizeIsKnownRaisesAndLeavesTheRasterEmpty) {
    // Twenty bytes hold the PNG signature, the chunk's length and name, and the width, but not the
    // height. For the JPEG they are the start marker and the 18-byte JFIF segment, so no frame
    // header follows.
    const TBytes png = EncodePng(DistinctPicture(4, 4, 1));
    const TBytes jpeg = EncodeJpeg(DistinctPicture(4, 4, 1), TJpegKind::jkJfif);
    struct TCase {
        const char* Name;
        TBytes File;
        const char* Start;
    } cases[] = {
        {"PNG cut in its header", TBytes(png.begin(), png.begin() + 20), "Invalid PNG file: "},
        {"PNG with a broken signature",
         [&] {
             TBytes b = png;
             // The fourth byte is changed and the first two stay, so the file is still taken for a
             // PNG and the error comes from that reader, not from the signature check.
             b[3] = 'X';
             return b;
         }(),
         "Invalid PNG file: "},
        {"JPEG without frame", TBytes(jpeg.begin(), jpeg.begin() + 20), "Invalid JPEG file: "},
        {"GIF without screen", TBytes{'G', 'I', 'F', '8', '9', 'a', 1}, "Invalid GIF file: "},
        {"TIFF without directory", TBytes{'I', 'I', 42, 0, 0xFF, 0xFF, 0, 0}, "Invalid TIFF file: "},
        {"BMP of headers only", TBytes{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0},
         "Invalid BMP file: the info header ends early"},
    };
    for (const TCase& c : cases) {
        TesseraTest::TDebugMessageCapture messages;
        const std::string error = LoadError(c.File);
        EXPECT_EQ(error.rfind(c.Start, 0), 0u) << c.Name << ": " << error;
        // Here the exception is the whole report; a debug message goes only with a picture that
        // was partly kept.
        EXPECT_TRUE(messages.Texts().empty()) << c.Name;
    }
}

TEST(LoadFromStream, EveryTruncationIsAnErrorOrAPictureNeverAnOverread) {
    // Under AddressSanitizer this also shows that no reader looks past the data it was given.
    for (const TFormat& format : SmallFiles()) {
        for (size_t length = 0; length <= format.File.size(); ++length) {
            // A fresh copy of exactly this length, not a shorter view of the full file, so that
            // one byte read too far leaves the allocation and is noticed.
            TBytes cut(format.File.begin(), format.File.begin() + static_cast<std::ptrdiff_t>(length));
            TRaster raster;
            TesseraTest::TDebugMessageCapture messages;
            try {
                Load(raster, cut);
            } catch (const Exception&) {
                EXPECT_FALSE(raster.HasImage()) << format.Name << " cut at " << length;
                continue;
            }
            // Lengths 0 and 1 end here, with neither an exception nor a picture.
            if (!raster.HasImage()) continue;
            EXPECT_EQ(raster.GetWidth(), 9) << format.Name << " cut at " << length;
            EXPECT_EQ(raster.GetHeight(), 7) << format.Name << " cut at " << length;
            EXPECT_NE(raster.GetPane(rpRGB), nullptr) << format.Name << " cut at " << length;
        }
    }
}

TEST(LoadFromStream, StreamPersistentPartnersExchangeThroughAStream) {
    const TPicture picture = DistinctPicture(6, 5, 4);
    TPersistentBytes source(EncodePng(picture));
    TRaster raster;
    raster.Assign(source);
    ExpectPaneIs(raster, rpRGB, picture);

    TPersistentBytes dest;
    // The partner receives the same bytes that SaveBitmapToStream writes, so the exchange form is
    // a complete BMP file.
    raster.AssignTo(dest);
    Streams::TMemoryStream bmp;
    raster.SaveBitmapToStream(bmp);
    const auto* bytes = static_cast<const uint8_t*>(bmp.GetMemory());
    EXPECT_EQ(dest.Bytes, TBytes(bytes, bytes + bmp.GetSize()));

    // And back: the BMP form loads into another raster, pixel for pixel.
    TRaster copy;
    copy.Assign(dest);
    ExpectPaneIs(copy, rpRGB, picture);

    // The partner's failure propagates unchanged.
    source.Fail = true;
    EXPECT_THROW(raster.Assign(source), std::runtime_error);
    // Three question marks are long enough to have a signature but match no format, so this time
    // the load fails, not the partner's save.
    TPersistentBytes garbage(TBytes{'?', '?', '?'});
    EXPECT_THROW(raster.Assign(garbage), Exception);
}
