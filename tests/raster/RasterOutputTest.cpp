/*
 * Saves rasters as BMP and PNG into memory and compares the result with the panes they came from.
 * BMP output has to equal the representation pane byte for byte. PNG output mostly goes through
 * CheckPng, which decodes the file, takes its chunks apart, inflates the image data and compares
 * it with the rows that ExpectedFilteredRows works out from the panes. ForEachCompressor runs a
 * check with both compressors, since container and filtering must be right whichever one packed
 * the data.
 */
#include <gtest/gtest.h>

#include <png.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "PngDecode.h"
#include "PngChunks.h"
#include "RasterFixtures.h"
#include "foundation/core/Exception.h"
#include "foundation/streams/MemoryStream.h"
#include "raster/Raster.h"
#include "raster/png/ImageDataCompressor.h"
#include "ExpectThrow.h"
#include <zlib.h>

using namespace Varno::Common::Raster;
using Testing::SetPixel;
using Testing::TBgr;
using Testing::U32;
using Varno::Common::Streams::TMemoryStream;
using Varno::Common::Streams::TStream;

namespace {

// Copies the whole stream from its start, whatever its position is, so bytes written before the
// picture are included.
std::vector<uint8_t> Bytes(TMemoryStream& stream) {
    const auto* p = static_cast<const uint8_t*>(stream.GetMemory());
    return std::vector<uint8_t>(p, p + stream.GetSize());
}

std::vector<uint8_t> SavePng(TRaster& raster) {
    TMemoryStream stream;
    raster.SavePNGImageToStream(stream);
    return Bytes(stream);
}

std::vector<uint8_t> SavePng(TRaster& raster, Png::TImageDataCompressorFactory compressor) {
    TMemoryStream stream;
    raster.SavePNGImageToStream(stream, compressor);
    return Bytes(stream);
}

std::vector<uint8_t> SaveBmp(TRaster& raster) {
    TMemoryStream stream;
    raster.SaveBitmapToStream(stream);
    return Bytes(stream);
}

// A stream that accepts nothing.
class TRefusingStream final : public TStream {
public:
    int32_t Read(void*, int32_t) override { return 0; }
    // Reporting 0 bytes taken is how this stream fails; turning that into an exception is left to
    // the code that writes.
    int32_t Write(const void*, int32_t) override { return 0; }
    int64_t Seek(int64_t, Varno::Common::Streams::TSeekOrigin) override { return 0; }
};

// The image data a PNG of this raster must carry before compression: every
// row the filter byte 1 and Sub-filtered R, G, B (and averaged alpha).
std::vector<uint8_t> ExpectedFilteredRows(const TRaster& raster) {
    const bool alpha = raster.GetPane(rpAlpha) != nullptr;
    const int channels = alpha ? 4 : 3;
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < raster.GetHeight(); ++y) {
        out.push_back(1);
        // Sub starts afresh with each row: the first pixel has no left neighbour, so it is stored
        // unchanged.
        std::vector<uint8_t> previous(static_cast<size_t>(channels), 0);
        for (int32_t x = 0; x < raster.GetWidth(); ++x) {
            const TBgr c = Testing::PixelAt(raster, rpRGB, x, y);
            std::vector<uint8_t> sample{c.R, c.G, c.B};
            if (alpha) {
                const TBgr a = Testing::PixelAt(raster, rpAlpha, x, y);
                // The opacity pane has three bytes a pixel but PNG has one alpha sample: their
                // mean, rounded down.
                sample.push_back(static_cast<uint8_t>((unsigned{a.B} + a.G + a.R) / 3));
            }
            // Differences wrap modulo 256: 10 after 250 is stored as 16. The next pixel is
            // compared with the raw sample, not with the difference.
            for (int i = 0; i < channels; ++i) out.push_back(static_cast<uint8_t>(sample[i] - previous[i]));
            previous = sample;
        }
    }
    return out;
}

// Runs check(compressor) once with our own deflate and once with zlib.
template <typename F>
void ForEachCompressor(F&& check) {
    const struct {
        const char* name;
        Png::TImageDataCompressorFactory compressor;
    } compressors[] = {{"own deflate", &Png::CreateDeflateCompressor}, {"zlib", &Png::CreateZlibCompressor}};
    for (const auto& c : compressors) {
        SCOPED_TRACE(c.name);
        check(c.compressor);
    }
}

class PngOutput : public ::testing::Test {
protected:
    void SetUp() override {
        // Test name and process id keep the folders of tests running at the same time apart; they
        // would otherwise write and delete the same check.png.
        FFolder = std::filesystem::temp_directory_path() /
                  ("tessera-png-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                   std::to_string(::getpid()));
        std::filesystem::create_directories(FFolder);
    }
    void TearDown() override { std::filesystem::remove_all(FFolder); }

    // Everything a written PNG must satisfy, whatever the picture: a real
    // reader decodes the same pixels, the chunks are IHDR, IDAT..., IEND with
    // valid CRCs and IDAT cut at 65,535 bytes, every row uses Sub, and
    // pngcheck finds no error. Returns the chunks.
    std::vector<Testing::TChunk> CheckPng(TRaster& raster, const std::vector<uint8_t>& file) {
        const bool alpha = raster.HasAlpha();
        const Testing::TDecodedPng png = Testing::DecodePng(file);
        EXPECT_TRUE(png.Ok) << png.Error;
        EXPECT_EQ(png.Width, static_cast<uint32_t>(raster.GetWidth()));
        EXPECT_EQ(png.Height, static_cast<uint32_t>(raster.GetHeight()));
        EXPECT_EQ(png.ColorType, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB);
        EXPECT_EQ(png.BitDepth, 8);
        EXPECT_EQ(png.Interlace, PNG_INTERLACE_NONE);
        const int channels = alpha ? 4 : 3;
        int mismatches = 0;
        // A failed decode may leave Pixels empty, so the loop does not run then.
        for (int32_t y = 0; y < raster.GetHeight() && png.Ok; ++y)
            for (int32_t x = 0; x < raster.GetWidth(); ++x) {
                const uint8_t* p = png.Pixels.data() + (static_cast<size_t>(y) * raster.GetWidth() + x) * channels;
                const TBgr c = Testing::PixelAt(raster, rpRGB, x, y);
                // The decoded picture holds R, G, B while TBgr takes B, G, R, hence the reversed
                // indexes.
                bool same = (TBgr{p[2], p[1], p[0]}) == c;
                if (alpha) {
                    const TBgr a = Testing::PixelAt(raster, rpAlpha, x, y);
                    same = same && p[3] == (unsigned{a.B} + a.G + a.R) / 3;
                }
                // Up to five differing pixels are reported one by one and the rest just counted,
                // so a broken picture does not flood the log.
                if (!same && ++mismatches <= 5) ADD_FAILURE() << "pixel " << x << "," << y << " differs";
            }
        EXPECT_EQ(mismatches, 0);

        const auto chunks = Testing::SplitChunks(file);
        EXPECT_GE(chunks.size(), 3u);
        EXPECT_EQ(chunks.front().Type, "IHDR");
        EXPECT_EQ(chunks.back().Type, "IEND");
        EXPECT_TRUE(chunks.back().Data.empty());
        for (size_t i = 0; i < chunks.size(); ++i) {
            EXPECT_TRUE(chunks[i].CrcOk) << chunks[i].Type << " " << i;
            // The first and last chunks were checked above. Those between must be full at 65,535
            // bytes except the last of them: with 6 chunks, indexes 1 to 3 are full and index 4
            // holds the remaining 1 to 65,535 bytes.
            if (i == 0 || i + 1 == chunks.size()) continue;
            EXPECT_EQ(chunks[i].Type, "IDAT") << "only IDAT between IHDR and IEND";
            if (i + 2 < chunks.size())
                EXPECT_EQ(chunks[i].Data.size(), 65535u) << "IDAT " << i;
            else
                EXPECT_TRUE(!chunks[i].Data.empty() && chunks[i].Data.size() <= 65535u);
        }
        // The 13 header bytes are the big-endian width and height, bit depth 8, colour type 6 with
        // alpha or 2 without, then zeros for compression, filter method and interlacing.
        const std::vector<uint8_t> ihdr = chunks.front().Data;
        EXPECT_EQ(ihdr,
                  (std::vector<uint8_t>{
                      static_cast<uint8_t>(raster.GetWidth() >> 24), static_cast<uint8_t>(raster.GetWidth() >> 16),
                      static_cast<uint8_t>(raster.GetWidth() >> 8), static_cast<uint8_t>(raster.GetWidth()),
                      static_cast<uint8_t>(raster.GetHeight() >> 24), static_cast<uint8_t>(raster.GetHeight() >> 16),
                      static_cast<uint8_t>(raster.GetHeight() >> 8), static_cast<uint8_t>(raster.GetHeight()), 8,
                      static_cast<uint8_t>(alpha ? 6 : 2), 0, 0, 0}));
        // A decoder accepts other filters too, so the inflated bytes are compared directly to
        // prove that each row uses Sub.
        EXPECT_EQ(Testing::InflateImageData(chunks), ExpectedFilteredRows(raster));
        EXPECT_EQ(Testing::PngCheck(file, FFolder), "");
        return chunks;
    }

    std::filesystem::path FFolder;
};

} // namespace

TEST(BitmapOutput, TheFileIsTheRepresentationPaneByteForByte) {
    struct Case {
        int32_t side;
        size_t fileSize;
        uint32_t imageSize;
    };
    // Padding counts in both sizes: side 29 has rows of 88 bytes, 88 * 29 = 2552, and 54 more for
    // the header make 2606. Side 1 still needs a 4-byte row.
    const Case cases[] = {{200, 120054, 120000}, {29, 2606, 2552}, {1, 58, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        TRaster raster;
        raster.SetSize(c.side, c.side, false);
        raster.LockPane(rpRGB);
        Testing::FillDistinct(raster, rpRGB, 9);
        const auto file = SaveBmp(raster);
        ASSERT_EQ(file.size(), c.fileSize);
        EXPECT_EQ(0, std::memcmp(file.data(), raster.GetPane(rpRGB), file.size()));
        EXPECT_EQ(U32(file.data(), 2), c.fileSize);
        EXPECT_EQ(U32(file.data(), 18), static_cast<uint32_t>(c.side));
        EXPECT_EQ(U32(file.data(), 22), static_cast<uint32_t>(c.side));
        EXPECT_EQ(U32(file.data(), 34), c.imageSize);
    }
}

// A raster without a size still yields the 54 header bytes. One with a size but no pane is saved
// with zero pixels, so saving works before anything was painted.
TEST(BitmapOutput, EmptyRasterGivesAHeaderOnlyFileAndAMissingPaneIsBlack) {
    TRaster empty;
    const auto header = SaveBmp(empty);
    ASSERT_EQ(header.size(), 54u);
    EXPECT_EQ(header[0], 'B');
    EXPECT_EQ(U32(header.data(), 2), 54u);
    EXPECT_EQ(U32(header.data(), 18), 0u);
    EXPECT_EQ(U32(header.data(), 22), 0u);
    EXPECT_EQ(U32(header.data(), 34), 0u);

    TRaster unpainted;
    unpainted.SetSize(3, 2, false);
    const auto file = SaveBmp(unpainted);
    ASSERT_EQ(file.size(), 78u);
    for (size_t i = 54; i < 78; ++i) EXPECT_EQ(file[i], 0);
}

TEST(BitmapOutput, OpacityPaneGivesTheComposedPictureAndWritesAppendAtThePosition) {
    TRaster raster;
    raster.SetSize(2, 1, false);
    raster.LockPane(rpRGB);
    raster.InitPane(rpAlpha);
    SetPixel(raster, rpRGB, 0, 0, {200, 200, 200});
    SetPixel(raster, rpAlpha, 0, 0, {255, 255, 255});
    // The opacity of this pixel is left as InitPane made it, which is fully transparent.
    SetPixel(raster, rpRGB, 1, 0, {200, 200, 200});
    TMemoryStream stream;
    stream.WriteBuffer("xyz", 3);
    raster.SaveBitmapToStream(stream);
    const auto file = Bytes(stream);
    // Two pixels fill a row of 8 bytes, so the picture adds 62 bytes to the three already in the
    // stream; its second pixel starts at 54 + 3 = 57.
    ASSERT_EQ(file.size(), 3u + 62u);
    EXPECT_EQ(0, std::memcmp(file.data() + 3, raster.GetPane(rpAlphaBetha), 62));
    EXPECT_EQ(file[3 + 54], 200); // opaque: the colour
    EXPECT_EQ(file[3 + 57], 0);   // transparent over the black background
}

TEST(BitmapOutput, ATargetThatAcceptsNothingRaisesStreamWriteError) {
    TRaster raster;
    raster.SetSize(4, 4, false);
    TRefusingStream target;
    // A target that takes fewer bytes than it was given must not end in a silently missing file.
    ASSERT_TRUE(TesseraTest::Throws<Varno::Common::Streams::EWriteError>([&] { raster.SaveBitmapToStream(target); },
                                                                         "Stream write error"));
}

// Unlike BMP, a PNG without pixels is not written at all, not even its signature; one zero side is
// enough for that.
TEST_F(PngOutput, EmptyRasterWritesNothing) {
    TRaster raster;
    EXPECT_TRUE(SavePng(raster).empty());
    raster.SetSize(0, 7, false);
    EXPECT_TRUE(SavePng(raster).empty());
}

TEST_F(PngOutput, OneBlackPixel) {
    ForEachCompressor([&](auto compressor) {
        TRaster raster;
        raster.SetSize(1, 1, false); // no pane yet: made black
        const auto file = SavePng(raster, compressor);
        const auto chunks = CheckPng(raster, file);
        ASSERT_EQ(chunks.size(), 3u);
        // One row: the filter byte 1, then the three zero bytes of a black pixel.
        EXPECT_EQ(Testing::InflateImageData(chunks), (std::vector<uint8_t>{1, 0, 0, 0}));
        static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
        EXPECT_EQ(0, std::memcmp(file.data(), signature, 8));
    });
}

TEST_F(PngOutput, PicturesReadBackPixelForPixel) {
    struct Case {
        int32_t width, height;
        bool alpha;
    };
    // The widths differ in row padding, which must not get into the PNG: 3 pixels leave 3 padding
    // bytes, 29 leave 1 and 64 none.
    const Case cases[] = {{3, 2, false},   {1, 5, false}, {29, 29, false}, {37, 23, false},
                          {200, 3, false}, {3, 2, true},  {29, 29, true},  {64, 17, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << (c.alpha ? " with alpha" : ""));
        TRaster raster;
        raster.SetSize(c.width, c.height, false);
        raster.LockPane(rpRGB);
        Testing::FillDistinct(raster, rpRGB, static_cast<uint32_t>(c.width));
        if (c.alpha) {
            raster.InitPane(rpAlpha);
            Testing::FillDistinct(raster, rpAlpha, 77);
        }
        ForEachCompressor([&](auto compressor) { CheckPng(raster, SavePng(raster, compressor)); });
    }
}

// The opacity bytes average to one alpha value: (0 + 0 + 1) / 3 is 0 and (90 + 91 + 95) / 3 is 92.
// The red pixel keeps its colour although it is fully transparent, where the composed pane would
// hold the background.
TEST_F(PngOutput, RedPixelIsRedAndAlphaPngKeepsTheUncomposedColours) {
    TRaster raster;
    raster.SetSize(2, 1, false);
    raster.LockPane(rpRGB);
    SetPixel(raster, rpRGB, 0, 0, {0x00, 0x00, 0xFF});
    SetPixel(raster, rpRGB, 1, 0, {0x10, 0x20, 0x30});
    raster.InitPane(rpAlpha);
    SetPixel(raster, rpAlpha, 0, 0, {0, 0, 1});    // alpha 0
    SetPixel(raster, rpAlpha, 1, 0, {90, 91, 95}); // alpha 92
    raster.ReprestationPane();                     // a composed pane exists; the PNG does not use it
    const auto png = Testing::DecodePng(SavePng(raster));
    ASSERT_TRUE(png.Ok) << png.Error;
    EXPECT_EQ(png.Pixels, (std::vector<uint8_t>{0xFF, 0x00, 0x00, 0, 0x30, 0x20, 0x10, 92}));
}

TEST_F(PngOutput, LargeImageDataIsCutIntoIdatChunksOf65535Bytes) {
    TRaster raster;
    raster.SetSize(300, 260, false);
    raster.LockPane(rpRGB);
    // A fixed seed gives the same noise in each run. Noise hardly compresses, and 234,000 bytes do
    // not fit in three chunks of 65,535, which hold 196,605; four IDAT plus IHDR and IEND make 6.
    std::mt19937 random(12345);
    for (int32_t y = 0; y < 260; ++y) {
        uint8_t* row = raster.PaneRow(rpRGB, y);
        for (int32_t i = 0; i < 900; ++i) row[i] = static_cast<uint8_t>(random());
    }
    ForEachCompressor([&](auto compressor) {
        const auto chunks = CheckPng(raster, SavePng(raster, compressor));
        EXPECT_GE(chunks.size(), 6u) << "noise of 234,000 bytes needs at least 4 IDAT chunks";
    });
}

TEST_F(PngOutput, WritesAtTheStreamPositionAndKeepsTheBytesBefore) {
    TRaster raster;
    raster.SetSize(5, 5, false);
    raster.LockPane(rpRGB);
    TMemoryStream stream;
    stream.WriteBuffer("prefix", 6);
    raster.SavePNGImageToStream(stream);
    const auto all = Bytes(stream);
    EXPECT_EQ(std::string(all.begin(), all.begin() + 6), "prefix");
    // Saving a second time must give the same bytes, and nothing in the file may depend on where
    // in the stream it starts.
    EXPECT_EQ(std::vector<uint8_t>(all.begin() + 6, all.end()), SavePng(raster));
}

TEST_F(PngOutput, QrLikePicturesWithRepeatedRows) {
    // 7-pixel modules: six of seven rows repeat the one above.
    for (int32_t side : {203, 2002}) {
        SCOPED_TRACE(side);
        TRaster raster;
        raster.SetSize(side, side, false);
        raster.LockPane(rpRGB);
        std::mt19937 random(static_cast<uint32_t>(side));
        // Rounds up, so a module cut off at the edge would still have a cell; the two sides here
        // divide evenly into 29 and 286 modules.
        const int32_t modules = (side + 6) / 7;
        std::vector<uint8_t> grid(static_cast<size_t>(modules * modules));
        for (auto& cell : grid) cell = random() & 1;
        for (int32_t y = 0; y < side; ++y)
            for (int32_t x = 0; x < side; ++x) {
                const bool dark = grid[static_cast<size_t>((y / 7) * modules + x / 7)] != 0;
                SetPixel(raster, rpRGB, x, y, dark ? TBgr{0, 0, 0} : TBgr{255, 255, 255});
            }
        ForEachCompressor([&](auto compressor) { CheckPng(raster, SavePng(raster, compressor)); });
    }
}

TEST_F(PngOutput, RepeatedRowsOfAnyPicture) {
    // Rows equal to the row above go to the compressor as "the last row
    // again": pictures that are no QR code, with groups of equal rows of
    // every length, rows with padding, groups longer than the compressor's
    // 256 KiB window, an opacity pane that differs where the colour repeats,
    // and rows longer than the 32 KiB a match reaches back.
    struct TCase {
        const char* Name;
        int32_t Width, Height;
        int32_t Group; // rows in groups of Group equal rows (0: groups of 1, 2, 3, ... rows)
        bool Alpha;
    };
    // A row of 11,000 pixels filters to 33,001 bytes, more than the 32,768 a match can reach back.
    // With 3001 pixels a row has 9,004 bytes, so a group of 150 equal rows is far longer than the
    // 256 KiB window.
    const TCase cases[] = {{"one row", 9, 1, 1, false},
                           {"all rows equal", 5, 40, 1000, false},
                           {"groups of 1, 2, 3, ...", 333, 300, 0, false},
                           {"pairs, odd width", 7, 31, 2, false},
                           {"groups past a fill", 3001, 200, 150, false},
                           {"repeated colour, other alpha", 61, 48, 8, true},
                           {"rows longer than a window", 11000, 5, 5, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRaster raster;
        raster.SetSize(c.Width, c.Height, false);
        raster.LockPane(rpRGB);
        if (c.Alpha) raster.InitPane(rpAlpha);
        std::vector<int32_t> first(static_cast<size_t>(c.Height)); // the first row of each row's group
        // Gives each row the number of its group's first row. With Group 0 the sizes grow by one,
        // so the list starts 0, 1, 1, 3, 3, 3, 6; the last group is cut at the picture's height.
        for (int32_t y = 0, group = 1; y < c.Height; ++group) {
            const int32_t size = c.Group > 0 ? c.Group : group;
            for (int32_t k = 0; k < size && y + k < c.Height; ++k) first[static_cast<size_t>(y + k)] = y;
            y += size;
        }
        for (int32_t y = 0; y < c.Height; ++y) {
            for (int32_t x = 0; x < c.Width; ++x) {
                // The colour is taken from the group's first row, so it repeats within the group.
                // The opacity below uses the row's own number, so with alpha such rows are not
                // equal and must not be written as repeats.
                SetPixel(raster, rpRGB, x, y, Testing::Distinct(x, first[static_cast<size_t>(y)], 5));
                if (c.Alpha) SetPixel(raster, rpAlpha, x, y, Testing::Distinct(x, y, 6)); // differs row by row
            }
        }
        ForEachCompressor([&](auto compressor) { CheckPng(raster, SavePng(raster, compressor)); });
    }
}

TEST_F(PngOutput, TheDefaultCompressorIsOurOwnDeflateAndNullIsRefused) {
    TRaster raster;
    raster.SetSize(120, 90, false);
    raster.LockPane(rpRGB);
    Testing::FillDistinct(raster, rpRGB, 3);
    const auto byDefault = SavePng(raster);
    EXPECT_EQ(byDefault, SavePng(raster, &Png::CreateDeflateCompressor));
    // If both compressors gave the same bytes, the comparison above could not tell which one is
    // the default.
    EXPECT_NE(byDefault, SavePng(raster, &Png::CreateZlibCompressor));
    TMemoryStream stream;
    EXPECT_THROW(raster.SavePNGImageToStream(stream, nullptr), Varno::Common::EArgumentError);
    // Null is refused before the signature goes out, so the stream stays empty.
    EXPECT_EQ(stream.GetSize(), 0);
}

TEST_F(PngOutput, TheZlibCompressorWritesZlibLevel7WithDefaultParameters) {
    TRaster raster;
    raster.SetSize(120, 90, false);
    raster.LockPane(rpRGB);
    Testing::FillDistinct(raster, rpRGB, 3);
    const auto chunks = Testing::SplitChunks(SavePng(raster, &Png::CreateZlibCompressor));

    const std::vector<uint8_t> filtered = ExpectedFilteredRows(raster);
    // compressBound gives the largest size the result can have; compress2 then sets length to the
    // real one, and the buffer is cut to it.
    std::vector<uint8_t> reference(compressBound(static_cast<uLong>(filtered.size())));
    uLongf length = static_cast<uLongf>(reference.size());
    ASSERT_EQ(compress2(reference.data(), &length, filtered.data(), static_cast<uLong>(filtered.size()), 7), Z_OK);
    reference.resize(length);
    std::vector<uint8_t> written;
    // Chunk borders are no part of the zlib stream, so the IDAT parts are joined before the
    // comparison.
    for (const auto& chunk : chunks)
        if (chunk.Type == "IDAT") written.insert(written.end(), chunk.Data.begin(), chunk.Data.end());
    EXPECT_EQ(written, reference);
}
