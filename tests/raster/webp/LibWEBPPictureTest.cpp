// WebP pictures through Debian's libwebp: pictures made by cwebp read back
// pixel for pixel (lossy ones within a tolerance), our own pictures read back
// by dwebp, and the failures with their messages.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "WebPTestSupport.h"
#include "foundation/streams/MemoryStream.h"
#include "raster/webp/LibWEBP.h"
#include "ExpectThrow.h"
#include "ChildProcess.h"
#include "FileText.h"
#include "ScratchFolder.h"

namespace {

using namespace TesseraTest;
using Varno::Common::Exception;
using Varno::Common::Raster::ERangeError;
using Varno::Common::Raster::EWEBPException;
using Varno::Common::Raster::TLibWEBPImage;
using Varno::Common::Streams::EReadError;
using Varno::Common::Streams::TMemoryStream;

using TBytes = std::vector<uint8_t>;

void WriteFile(const std::string& path, const TBytes& bytes) {
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // tool opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// ASSERT_EQ returns from this helper only. A failing tool marks the test as failed, with the
// command and its output, but the caller carries on.
void RunTool(const std::string& command) {
    const TesseraTest::TChildRun run = TesseraTest::RunShell(command);
    ASSERT_EQ(run.ExitCode, 0) << command << "\n" << run.Out << run.Err;
}

// The pattern as a PAM file (RGB or RGB_ALPHA), the input cwebp takes.
void WritePatternPam(const std::string& path, int32_t width, int32_t height, bool alpha) {
    std::ostringstream header;
    header << "P7\nWIDTH " << width << "\nHEIGHT " << height << "\nDEPTH " << (alpha ? 4 : 3)
           << "\nMAXVAL 255\nTUPLTYPE " << (alpha ? "RGB_ALPHA" : "RGB") << "\nENDHDR\n";
    const std::string text = header.str();
    TBytes bytes(text.begin(), text.end());
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // The samples go out as red, green, blue and then alpha, the order of a PAM file. Rows
            // of TLibWEBPImage start with blue instead, and their alpha lies in a plane of its
            // own.
            const TPixel p = PatternPixel(x, y, width, height);
            bytes.insert(bytes.end(), {p.R, p.G, p.B});
            if (alpha) bytes.push_back(p.A);
        }
    WriteFile(path, bytes);
}

// A PAM file as dwebp writes it: always RGB_ALPHA.
struct TPam {
    int32_t Width = 0, Height = 0;
    TBytes Rgba;
};
TPam ReadPam(const std::string& path) {
    const TBytes bytes = TesseraTest::ReadBytes(path);
    const std::string text(bytes.begin(), bytes.end());
    TPam pam;
    // The format expects WIDTH and HEIGHT directly after P7, in this order. What does not match
    // stays 0, and the size checks of the caller then fail.
    std::sscanf(text.c_str(), "P7\nWIDTH %d\nHEIGHT %d\n", &pam.Width, &pam.Height);
    // The pixels start after the first "ENDHDR\n", 7 characters long. The first match is the
    // header's own, whatever bytes the pixels hold. Without it Rgba stays empty.
    const std::size_t end = text.find("ENDHDR\n");
    if (end != std::string::npos) pam.Rgba.assign(bytes.begin() + std::ptrdiff_t(end + 7), bytes.end());
    return pam;
}

// A memory stream holding bytes, at position 0.
std::unique_ptr<TMemoryStream> StreamOf(const TBytes& bytes) {
    auto stream = std::make_unique<TMemoryStream>();
    stream->Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    // Writing leaves the position behind the last byte, while a load has to start at 0.
    stream->SetPosition(0);
    return stream;
}

TBytes Saved(TLibWEBPImage& image, bool lossless, float quality) {
    TMemoryStream stream;
    image.SaveToStream(stream, lossless, quality);
    const auto* memory = static_cast<const uint8_t*>(stream.GetMemory());
    // The bytes are copied out because the memory belongs to the stream, which ends with this
    // function.
    return TBytes(memory, memory + stream.GetSize());
}

// The largest difference of any sample from the pattern (alpha only when the
// picture has it). A colour counts by its opacity: libwebp's simple encoders
// do not keep the colour under transparent pixels.
int PatternDistance(TLibWEBPImage& image) {
    int worst = 0;
    for (int32_t y = 0; y < image.GetHeight(); ++y) {
        const uint8_t* row = image.GetScanline(y);
        for (int32_t x = 0; x < image.GetWidth(); ++x) {
            const TPixel p = PatternPixel(x, y, image.GetWidth(), image.GetHeight());
            const int opacity = image.HasAlpha() ? p.A : 255;
            // The weighted difference is rounded up, so that a small one does not vanish: a
            // difference of 1 at opacity 1 gives (1 + 254) / 255 = 1, and 10 at opacity 128 gives
            // 1534 / 255 = 6. At opacity 0 the result is 254 / 255 = 0, whatever the colour.
            for (const auto& [got, want] :
                 {std::pair{row[3 * x], p.B}, std::pair{row[3 * x + 1], p.G}, std::pair{row[3 * x + 2], p.R}})
                worst = std::max(worst, (Distance(got, want) * opacity + 254) / 255);
            // Alpha itself is compared unweighted, also where the pixel is transparent.
            if (image.HasAlpha()) worst = std::max(worst, Distance(image.GetAlphaScanline(y)[x], p.A));
        }
    }
    return worst;
}

// A picture of the pattern made by us.
void FillPattern(TLibWEBPImage& image) {
    for (int32_t y = 0; y < image.GetHeight(); ++y)
        for (int32_t x = 0; x < image.GetWidth(); ++x) {
            const TPixel p = PatternPixel(x, y, image.GetWidth(), image.GetHeight());
            // Colour takes 3 bytes a pixel, blue first, whether or not the picture has alpha; this
            // must match the order in which PatternDistance reads.
            uint8_t* pixel = image.GetScanline(y) + 3 * x;
            pixel[0] = p.B;
            pixel[1] = p.G;
            pixel[2] = p.R;
            if (image.HasAlpha()) image.GetAlphaScanline(y)[x] = p.A;
        }
}

// gtest builds a new fixture for each test, so each has its own Scope and Scratch. Scope is
// declared first and therefore destroyed last.
class LibWEBPPicture : public testing::Test {
protected:
    TLibWEBPScope Scope;
    const TesseraTest::TScratchFolder Scratch{"tessera-webp"};

    // cwebp's picture of the pattern.
    TBytes Cwebp(int32_t width, int32_t height, bool alpha, const std::string& options) {
        // The file names are fixed, so a second call in the same test overwrites the files of the
        // first. Callers keep the returned bytes, not the path.
        const std::string pam = Scratch / "in.pam";
        const std::string webp = Scratch / "out.webp";
        WritePatternPam(pam, width, height, alpha);
        // The options go into the command unquoted, so that "-lossless -exact" reaches cwebp as
        // two arguments.
        RunTool(std::string(TESSERA_CWEBP) + " -quiet " + options + " " + pam + " -o " + webp);
        return TesseraTest::ReadBytes(webp);
    }
};

TEST_F(LibWEBPPicture, CwebpPicturesReadBackWithTheirSizesAndPixels) {
    struct TCase {
        int32_t Width, Height;
        bool Alpha;
        const char* Options;
        int Tolerance;
    };
    // -exact keeps the colour under transparent pixels, which the pattern has in its first column.
    const TCase cases[] = {
        {13, 7, false, "-lossless", 0}, {13, 7, true, "-lossless -exact", 0}, {2, 2, true, "-lossless -exact", 0},
        {1, 1, false, "-lossless", 0},  {64, 33, false, "-q 95", 8},          {64, 33, true, "-q 95 -exact", 8},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Width << " x " << c.Height << " " << c.Options);
        const TBytes webp = Cwebp(c.Width, c.Height, c.Alpha, c.Options);
        auto stream = StreamOf(webp);
        TLibWEBPImage image;
        image.LoadFromStream(*stream);
        // Loading must consume the stream to its end, not just look at its start.
        EXPECT_EQ(stream->GetPosition(), stream->GetSize());
        // The size checks are fatal because PatternDistance computes the pattern from the
        // picture's own size: with a wrong size it would compare against another pattern.
        ASSERT_EQ(image.GetWidth(), c.Width);
        ASSERT_EQ(image.GetHeight(), c.Height);
        ASSERT_EQ(image.HasAlpha(), c.Alpha);
        // Rows carry no padding: 13 pixels take 39 colour bytes and, with alpha, 13 more in the
        // alpha plane. The 13 x 7 picture with alpha thus holds 4 x 13 x 7 = 364 bytes.
        EXPECT_EQ(image.ImageRowSize(), uint32_t(3 * c.Width));
        EXPECT_EQ(image.AlphaRowSize(), c.Alpha ? uint32_t(c.Width) : 0u);
        EXPECT_EQ(image.GetDataSize(), uint64_t((c.Alpha ? 4 : 3) * c.Width * c.Height));
        EXPECT_EQ(image.AlphaData() != nullptr, c.Alpha);
        EXPECT_LE(PatternDistance(image), c.Tolerance);
    }
}

TEST_F(LibWEBPPicture, OurPicturesReadBackThroughDwebpAndThroughOurDecoder) {
    struct TCase {
        bool Alpha, Lossless;
        float Quality;
        int Tolerance;
    };
    // Lossless saving ignores the factor, even one outside 0 .. 100.
    const TCase cases[] = {{false, true, 500, 0}, {true, true, 0, 0}, {false, false, 95, 8}, {true, false, 100, 8}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.Alpha ? "alpha" : "opaque") << (c.Lossless ? " lossless" : " lossy"));
        TLibWEBPImage image(40, 17, c.Alpha);
        FillPattern(image);
        const TBytes webp = Saved(image, c.Lossless, c.Quality);
        // This is fatal since the next line reads the first four bytes. 12 bytes are the bare RIFF
        // header of a WebP file, so a picture must be longer.
        ASSERT_GT(webp.size(), 12u);
        EXPECT_EQ(std::string(webp.begin(), webp.begin() + 4), "RIFF");

        WriteFile(Scratch / "ours.webp", webp);
        // dwebp is a reader apart from our loading code. Red and blue swapped both in saving and
        // in loading would cancel out in our own round trip, but show here.
        RunTool(std::string(TESSERA_DWEBP) + " -quiet " + (Scratch / "ours.webp").string() + " -pam -o " +
                (Scratch / "ours.pam").string());
        const TPam pam = ReadPam((Scratch / "ours.pam").string());
        ASSERT_EQ(pam.Width, 40);
        ASSERT_EQ(pam.Height, 17);
        // Four samples a pixel also for the opaque pictures: 40 x 17 x 4 = 2,720 bytes. The loop
        // below indexes up to the last of them, hence the fatal check.
        ASSERT_EQ(pam.Rgba.size(), 40u * 17u * 4u);
        int worst = 0;
        for (int32_t y = 0; y < 17; ++y)
            for (int32_t x = 0; x < 40; ++x) {
                const TPixel p = PatternPixel(x, y, 40, 17);
                const uint8_t* q = &pam.Rgba[4 * (std::size_t(y) * 40 + std::size_t(x))];
                // For an opaque picture the pattern's alpha is ignored: colours count in full, and
                // dwebp must report 255 as the alpha of each pixel.
                const int opacity = c.Alpha ? p.A : 255;
                for (int i = 0; i < 3; ++i)
                    worst = std::max(worst, (Distance(q[i], i == 0 ? p.R : i == 1 ? p.G : p.B) * opacity + 254) / 255);
                worst = std::max(worst, Distance(q[3], static_cast<uint8_t>(opacity)));
            }
        EXPECT_LE(worst, c.Tolerance);

        // The same bytes once more, now through our own decoder and with the same tolerance.
        auto stream = StreamOf(webp);
        TLibWEBPImage back;
        back.LoadFromStream(*stream);
        EXPECT_EQ(back.HasAlpha(), c.Alpha);
        EXPECT_LE(PatternDistance(back), c.Tolerance);
    }
}

TEST_F(LibWEBPPicture, SaveToStreamWithoutArgumentsIsLossless) {
    TLibWEBPImage image(9, 5, true);
    FillPattern(image);
    TMemoryStream stream;
    image.SaveToStream(stream);
    stream.SetPosition(0);
    TLibWEBPImage back;
    back.LoadFromStream(stream);
    // A distance of 0 is possible despite the transparent first column, because PatternDistance
    // gives colours under transparent pixels no weight.
    EXPECT_EQ(PatternDistance(back), 0);
}

TEST_F(LibWEBPPicture, FilesAreReadAndWrittenWholly) {
    TLibWEBPImage image(6, 4, false);
    FillPattern(image);
    // No quality is passed here either; the distance of 0 below holds only if the file was saved
    // without loss.
    image.SaveToFile(U16((Scratch / "picture.webp").string()));
    TLibWEBPImage back;
    back.LoadFromFile(U16((Scratch / "picture.webp").string()));
    EXPECT_EQ(back.GetWidth(), 6);
    EXPECT_EQ(PatternDistance(back), 0);
}

TEST_F(LibWEBPPicture, StreamsTheFeaturesCannotBeReadFromGiveTheStatusMessage) {
    const TBytes good = Cwebp(5, 3, true, "-lossless");
    const std::string riff = "RIFF\x14\0\0\0WEBPVP8L\x08\0\0\0";
    struct TCase {
        const char* Name;
        TBytes Bytes;
        const char* Message;
    };
    // The header only case keeps 12 bytes: the RIFF tag, the length and the WEBP tag, with no
    // chunk after them. Its status differs from that of the empty stream, which has nothing to
    // look at.
    const TCase cases[] = {
        {"empty", {}, "Invalid param (status: 2)\r\nReason: WebPGetFeatures"},
        {"header only", TBytes(good.begin(), good.begin() + 12),
         "Not enought data (status: 7)\r\nReason: WebPGetFeatures"},
        {"lossless chunk without its signature",
         [&] {
             TBytes b(riff.begin(), riff.end());
             b.resize(b.size() + 8, 0);
             return b;
         }(),
         "Bitstream error (status: 3)\r\nReason: WebPGetFeatures"},
        {"a PNG signature",
         {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'},
         "Bitstream error (status: 3)\r\nReason: WebPGetFeatures"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto stream = StreamOf(c.Bytes);
        TLibWEBPImage image;
        EXPECT_TRUE(TesseraTest::Throws<EWEBPException>([&] { image.LoadFromStream(*stream); }, c.Message));
        // The features are read before any memory is taken, so a failure there leaves the new
        // picture without size or pixels. ATruncatedPictureKeepsItsSizeAndFailsInTheDecoder shows
        // the later failure, which leaves both.
        EXPECT_EQ(image.GetWidth(), 0);
        EXPECT_EQ(image.ImageData(), nullptr);
    }
}

TEST_F(LibWEBPPicture, ATruncatedPictureKeepsItsSizeAndFailsInTheDecoder) {
    struct TCase {
        bool Alpha;
        const char* Message;
    };
    // Alpha decides which decoder function runs, and with it the message. The expected sizes
    // follow from 5 x 3 pixels: 60 bytes at 4 bytes a pixel with alpha, 45 at 3 bytes without.
    const TCase cases[] = {
        {true, "Out of memory or other error (input size 40, expected output size 60)\r\nReason: WebPDecodeBGRA"},
        {false, "Output buffer size is not sufficient or other error (input size 40, output size 45)\r\n"
                "Reason: WebPDecodeBGRInto"},
    };
    for (const TCase& c : cases) {
        const TBytes good = Cwebp(5, 3, c.Alpha, "-lossless -exact");
        // The first 40 bytes are enough to read the size and the alpha flag, but not to decode the
        // pixels.
        auto stream = StreamOf(TBytes(good.begin(), good.begin() + 40));
        TLibWEBPImage image;
        EXPECT_TRUE(TesseraTest::Throws<EWEBPException>([&] { image.LoadFromStream(*stream); }, c.Message));
        // The size stands, so that the raster keeps a partial picture.
        EXPECT_EQ(image.GetWidth(), 5);
        EXPECT_EQ(image.GetHeight(), 3);
        EXPECT_NE(image.ImageData(), nullptr);
    }
}

TEST_F(LibWEBPPicture, APictureMustStartTheStream) {
    TBytes bytes{0, 0, 0};
    const TBytes good = Cwebp(3, 3, false, "-lossless");
    bytes.insert(bytes.end(), good.begin(), good.end());
    auto stream = StreamOf(bytes);
    // The position is exactly where the valid picture begins, and the load still fails: what
    // counts is that the stream itself starts with the picture. The error is the stream's
    // EReadError, not an EWEBPException.
    stream->SetPosition(3);
    TLibWEBPImage image;
    EXPECT_THROW(image.LoadFromStream(*stream), EReadError);
}

TEST_F(LibWEBPPicture, LossySavingNeedsAQualityFactorFromZeroToHundred) {
    TLibWEBPImage image(4, 4, false);
    // Besides values just outside the range there is NaN, for which each comparison with < or > is
    // false. A check that only asks for below 0 or above 100 would let it through.
    for (float quality : {100.5f, -0.5f, -100.0f, std::numeric_limits<float>::quiet_NaN()}) {
        TMemoryStream stream;
        EXPECT_TRUE(TesseraTest::Throws<Exception>([&] { image.SaveToStream(stream, false, quality); },
                                                   "Specified quality factor is incorrect - use values from [0..100]"))
            << quality;
        // The factor is checked before anything is written, so a refused save leaves the stream
        // empty.
        EXPECT_EQ(stream.GetSize(), 0);
    }
    // Both ends of the range are themselves allowed.
    for (float quality : {0.0f, 100.0f}) {
        TMemoryStream stream;
        EXPECT_NO_THROW(image.SaveToStream(stream, false, quality)) << quality;
        EXPECT_GT(stream.GetSize(), 0);
    }
}

TEST_F(LibWEBPPicture, ScanlinesBeyondTheLastRowAreRangeErrors) {
    TLibWEBPImage image(3, 5, true);
    // With a height of 5 the rows are 0 to 4, so 5 is the first one outside. A check with > in
    // place of >= would miss it.
    EXPECT_TRUE(TesseraTest::Throws<ERangeError>([&] { image.GetScanline(5); },
                                                 "Scanline range check error: height 5, requested row 5"));
    EXPECT_THROW(image.GetAlphaScanline(5), ERangeError);
}

} // namespace
