// The real tessera-convert binary: every pane of a picture written as PNG
// (read back with libpng) or BMP, the flip, and what a damaged file, a
// partial decode and a wrong command line give.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "PngDecode.h"
#include "foundation/streams/MemoryStream.h"
#include "raster/Raster.h"
#include "tests/raster/RasterFixtures.h"
#include "ScratchFolder.h"
#include "ChildProcess.h"
#include "FileText.h"

namespace fs = std::filesystem;
using namespace Varno::Common::Raster;
using Testing::TBgr;

namespace {

using TRun = TesseraTest::TChildRun;
using TesseraTest::ReadBytes;

// The stream is a temporary, so the file is flushed and closed when the statement ends. A child
// process started right after sees the whole content.
void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Copies the bytes out, because the callers' streams are locals that end with the call while the
// vector lives on.
std::vector<uint8_t> StreamBytes(Varno::Common::Streams::TMemoryStream& stream) {
    const auto* memory = static_cast<const uint8_t*>(stream.GetMemory());
    return std::vector<uint8_t>(memory, memory + stream.GetSize());
}

// 7 x 5 pixels, each of its own colour, and an opacity that steps through 0 .. 255.
constexpr int32_t kWidth = 7, kHeight = 5;
// The remainder keeps the value in a byte: (1, 0) gives 37, and (6, 4) gives 222 + 364 = 586,
// which becomes 74. Pixel (0, 0) gets 0, so the tests also see what happens to the colour of a
// pixel with no opacity at all.
uint8_t OpacityAt(int32_t x, int32_t y) { return static_cast<uint8_t>((x * 37 + y * 91) % 256); }

// Without opacity the function returns before the alpha pane is set up, so such a raster holds
// colours only. The BMP test relies on this. The colours depend on x, y and the seed 5, so a test
// can compute the expected pixel again instead of keeping a copy.
void MakePicture(TRaster& raster, bool withAlpha) {
    raster.SetSize(kWidth, kHeight);
    raster.LockPane(rpRGB);
    Testing::FillDistinct(raster, rpRGB, 5);
    if (!withAlpha) return;
    raster.InitPane(rpAlpha);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            const uint8_t a = OpacityAt(x, y);
            Testing::SetPixel(raster, rpAlpha, x, y, {a, a, a});
        }
}

std::vector<uint8_t> PngOf(TRaster& raster) {
    Varno::Common::Streams::TMemoryStream stream;
    raster.SavePNGImageToStream(stream);
    return StreamBytes(stream);
}

std::vector<uint8_t> BmpOf(TRaster& raster) {
    Varno::Common::Streams::TMemoryStream stream;
    raster.SaveBitmapToStream(stream);
    return StreamBytes(stream);
}

class ToolsConvert : public ::testing::Test {
protected:
    // The child runs in the scratch folder, so the tests pass bare file names and look for the
    // results under Folder.
    TRun Run(const std::vector<std::string>& arguments) {
        TesseraTest::TChildStart start;
        start.Folder = Folder;
        return TesseraTest::RunChild(TESSERA_CONVERT, arguments, start);
    }

    // The converted PNG, read by libpng.
    Testing::TDecodedPng Converted(const std::vector<std::string>& arguments) {
        const TRun run = Run(arguments);
        // The checks here are EXPECT and not ASSERT because gtest's fatal assertions need a
        // function that returns void. After a failed run the caller still gets a picture object,
        // and its own ASSERT on the size or channels stops the test.
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_EQ(run.Err, "") << "a successful conversion says nothing on standard error";
        // OUT is taken from the second argument, so callers must give IN and OUT first and put
        // options behind them.
        const Testing::TDecodedPng png = Testing::DecodePng(ReadBytes(Folder / arguments[1]));
        EXPECT_TRUE(png.Ok) << png.Error;
        return png;
    }

    // Must stay above Folder: members are initialised in the order of declaration, and Folder is
    // taken from Scratch.
    const TesseraTest::TScratchFolder Scratch{"tessera-convert"};
    const fs::path Folder = Scratch.Path();
};

// Pixels are stored row by row, Channels bytes each: with width 7 and 4 channels, (2, 1) starts at
// (7 + 2) * 4 = 36. PNG stores red first and TBgr blue first, hence the reversed indexes. It needs
// three channels or more and does not check x and y.
TBgr PngPixel(const Testing::TDecodedPng& png, int32_t x, int32_t y) {
    const uint8_t* p = png.Pixels.data() + (static_cast<size_t>(y) * png.Width + static_cast<size_t>(x)) * png.Channels;
    return {p[2], p[1], p[0]};
}

TEST_F(ToolsConvert, WritesThePictureAndEachPaneAsPng) {
    TRaster source;
    MakePicture(source, true);
    WriteBytes(Folder / "in.png", PngOf(source));
    TRaster loaded; // what the library derives, for the panes computed from the colours
    {
        Varno::Common::Streams::TMemoryStream stream;
        stream.LoadFromFile(Folder / "in.png");
        loaded.LoadFromStream(stream);
    }

    // The picture itself keeps its opacity.
    const Testing::TDecodedPng whole = Converted({"in.png", "out.png"});
    // Fatal, because the opacity check below steps four bytes a pixel and reads the fourth.
    ASSERT_EQ(whole.Channels, 4);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            EXPECT_EQ(PngPixel(whole, x, y), Testing::Distinct(x, y, 5)) << x << "," << y;
            EXPECT_EQ(whole.Pixels[(static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4 + 3],
                      OpacityAt(x, y));
        }

    struct TCase {
        const char* Name;
        TRasterPane Pane;
        // A plain function pointer takes only lambdas without captures, which is why each one
        // repeats the seed 5 that MakePicture fills with.
        TBgr (*Expected)(int32_t x, int32_t y); // null: as the library derives it
    };
    // A single channel is expected as grey, its value repeated in all three colours. The name "G"
    // is in upper case on purpose of coverage: the case passes only if the tool takes it like the
    // lower-case names.
    const TCase cases[] = {
        {"rgb", rpRGB, [](int32_t x, int32_t y) { return Testing::Distinct(x, y, 5); }},
        {"r", rpR,
         [](int32_t x, int32_t y) {
             const uint8_t v = Testing::Distinct(x, y, 5).R;
             return TBgr{v, v, v};
         }},
        {"G", rpG,
         [](int32_t x, int32_t y) {
             const uint8_t v = Testing::Distinct(x, y, 5).G;
             return TBgr{v, v, v};
         }},
        {"b", rpB,
         [](int32_t x, int32_t y) {
             const uint8_t v = Testing::Distinct(x, y, 5).B;
             return TBgr{v, v, v};
         }},
        {"alpha", rpAlpha,
         [](int32_t x, int32_t y) {
             const uint8_t v = OpacityAt(x, y);
             return TBgr{v, v, v};
         }},
        {"betha", rpBetha, nullptr},
        {"alphabetha", rpAlphaBetha, nullptr},
        {"hls", rpHLS, nullptr},
        {"h", rpH, nullptr},
        {"l", rpL, nullptr},
        {"s", rpS, nullptr},
    };
    for (const TCase& c : cases) {
        // The pane has to be locked before PixelAt reads it below. Once per pane is enough, as
        // both flip rounds read the same raster.
        if (!c.Expected) loaded.LockPane(c.Pane);
        for (const bool flip : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (flip ? " flipped" : ""));
            std::vector<std::string> arguments{"in.png", "out.png", "--pane", c.Name};
            if (flip) arguments.push_back("--flip");
            const Testing::TDecodedPng png = Converted(arguments);
            // Fatal, like the height: PngPixel would read outside the pixel data of a smaller
            // picture.
            ASSERT_EQ(png.Width, uint32_t(kWidth));
            ASSERT_EQ(png.Height, uint32_t(kHeight));
            EXPECT_EQ(png.Channels, 3) << "a pane is written without opacity";
            for (int32_t y = 0; y < kHeight; ++y)
                for (int32_t x = 0; x < kWidth; ++x) {
                    // The flip is top to bottom only, x stays. With five rows, output row 0 comes
                    // from source row 4, and row 2 stays where it is.
                    const int32_t from = flip ? kHeight - 1 - y : y;
                    const TBgr expected = c.Expected ? c.Expected(x, from) : Testing::PixelAt(loaded, c.Pane, x, from);
                    ASSERT_EQ(PngPixel(png, x, y), expected) << x << "," << y;
                }
        }
    }
}

TEST_F(ToolsConvert, BmpToBmpGivesTheSameFile) {
    TRaster source;
    MakePicture(source, false);
    // The expected file is what the library itself writes for this raster, so the test asks for
    // identical bytes without spelling out the BMP layout.
    const std::vector<uint8_t> bmp = BmpOf(source);
    WriteBytes(Folder / "in.bmp", bmp);
    // The upper-case ending also checks that the output type is chosen without regard to case.
    ASSERT_EQ(Run({"in.bmp", "out.BMP"}).ExitCode, 0);
    EXPECT_EQ(ReadBytes(Folder / "out.BMP"), bmp);
    // The PNG of the same picture, converted to BMP, too.
    WriteBytes(Folder / "in.png", PngOf(source));
    // After "--" the arguments are operands only; the two names must still be taken as IN and OUT.
    ASSERT_EQ(Run({"--", "in.png", "again.bmp"}).ExitCode, 0);
    EXPECT_EQ(ReadBytes(Folder / "again.bmp"), bmp);
}

// The start-up log and WebP's library-loading and version notes are no news
// for the user: a successful run is silent.
TEST_F(ToolsConvert, ASuccessfulWebPConversionIsSilent) {
    // 2 x 2 lossless (cwebp -lossless): red, green / blue, white.
    const std::vector<uint8_t> webp = {0x52, 0x49, 0x46, 0x46, 0x2c, 0x00, 0x00, 0x00, 0x57, 0x45, 0x42, 0x50, 0x56,
                                       0x50, 0x38, 0x4c, 0x1f, 0x00, 0x00, 0x00, 0x2f, 0x01, 0x40, 0x00, 0x00, 0x1f,
                                       0x20, 0x10, 0x48, 0xde, 0x1f, 0x3a, 0x8d, 0xf9, 0x17, 0x10, 0x14, 0xfc, 0x1f,
                                       0xdd, 0xfc, 0x47, 0x64, 0x0f, 0xe0, 0x06, 0x0c, 0x11, 0xfd, 0x0f, 0x01, 0x00};
    WriteBytes(Folder / "in.webp", webp);
    const Testing::TDecodedPng png = Converted({"in.webp", "out.png"});
    ASSERT_EQ(png.Width, 2u);
    // TBgr lists blue first, so {0, 0, 255} is the red pixel.
    EXPECT_EQ(PngPixel(png, 0, 0), (TBgr{0, 0, 255}));
    EXPECT_EQ(PngPixel(png, 1, 1), (TBgr{255, 255, 255}));
}

TEST_F(ToolsConvert, APartialDecodeIsWrittenWithItsNoteOnStandardError) {
    TRaster source;
    source.SetSize(64, 64);
    source.LockPane(rpRGB);
    Testing::FillDistinct(source, rpRGB, 9); // noise, so that the image data is long
    std::vector<uint8_t> png = PngOf(source);
    // Half of the file still holds the header and the first rows, so the size is known and only
    // later rows are lost. The tool must then write a full 64 x 64 picture and exit with 0, not
    // treat it as a failure.
    png.resize(png.size() / 2);
    WriteBytes(Folder / "cut.png", png);
    const TRun run = Run({"cut.png", "out.png"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_NE(run.Err.find("PngImage.Load error"), std::string::npos) << run.Err;
    const Testing::TDecodedPng out = Testing::DecodePng(ReadBytes(Folder / "out.png"));
    ASSERT_TRUE(out.Ok) << out.Error;
    EXPECT_EQ(out.Width, 64u);
    EXPECT_EQ(PngPixel(out, 0, 0), Testing::Distinct(0, 0, 9)) << "the rows before the cut are kept";
}

TEST_F(ToolsConvert, ADamagedOrMissingPictureFailsAndLeavesOutAlone) {
    const std::vector<uint8_t> cursor = {0, 0, 2, 0, 1, 0, 8, 8, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 22, 0, 0, 0};
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Bytes; // empty: no file
        std::vector<const char*> Messages;
    } cases[] = {
        {"big-endian TIFF", {'M', 'M', 0, 42, 0, 0, 0, 8}, {"Invalid image format.", "Signature: 4D4D, StreamSize: 8"}},
        {"one byte", {0x89}, {"no picture was read"}},
        {"cursor", cursor, {"Icon loading error. Invalid stream format.", "no picture was read"}},
        {"PNG header only", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, {"tessera-convert: "}},
        {"missing", {}, {"Cannot open file"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Removes the file of the previous case; otherwise the "missing" case, which writes none,
        // would read the leftover cursor or PNG bytes.
        fs::remove(Folder / "in");
        if (!c.Bytes.empty()) WriteBytes(Folder / "in", c.Bytes);
        // Put back before every run, so that each case shows for itself that a failed read leaves
        // an existing OUT untouched.
        WriteBytes(Folder / "out.png", {'o', 'l', 'd'});
        const TRun run = Run({"in", "out.png"});
        EXPECT_EQ(run.ExitCode, 1);
        // Each message is looked for anywhere in the output, so one case can ask for several
        // parts.
        for (const char* message : c.Messages) EXPECT_NE(run.Err.find(message), std::string::npos) << run.Err;
        EXPECT_EQ(ReadBytes(Folder / "out.png"), (std::vector<uint8_t>{'o', 'l', 'd'}));
    }
}

// None of these cases creates in.png. A missing picture exits with 1, as the test above shows, so
// exit code 2 means the command line was refused without the file mattering.
TEST_F(ToolsConvert, AWrongCommandLineExitsWith2) {
    const struct {
        std::vector<std::string> Arguments;
        const char* Message;
    } cases[] = {
        {{}, "give the picture to read (IN) and the file to write (OUT)"},
        {{"in.png"}, "give the picture to read (IN)"},
        {{"in.png", "out.txt"}, "OUT must end in .png or .bmp"},
        {{"in.png", "out"}, "OUT must end in .png or .bmp"},
        {{"in.png", "out.png", "x.png"}, "unexpected operand 'x.png'"},
        {{"in.png", "out.png", "--pane", "red"}, "invalid pane 'red'"},
        {{"in.png", "out.png", "--pane"}, "option '--pane' needs a value"},
        {{"in.png", "out.png", "--mirror"}, "unknown option '--mirror'"},
    };
    for (const auto& c : cases) {
        const TRun run = Run(c.Arguments);
        EXPECT_EQ(run.ExitCode, 2) << c.Message;
        EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
        EXPECT_NE(run.Err.find("--help"), std::string::npos);
    }
    EXPECT_EQ(Run({"--help"}).ExitCode, 0);
    // Help wins over the missing IN and OUT, also behind another valid option, here in its "="
    // form.
    EXPECT_EQ(Run({"--pane=alpha", "-h"}).ExitCode, 0);
}

} // namespace
