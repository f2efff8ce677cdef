// The PNG written from distinct rows against an independent reading: the
// chunks taken apart, the image data inflated by zlib (which checks the
// Adler-32) and compared with the rows Sub-filtered here byte by byte, and
// the pixels decoded by libpng. Rows are chosen where the writer's copies
// could go wrong: equal gaps of one and two bytes, a change at the first
// pixel right after a repeat, rows at and past the 32 KiB window, and
// random rows of many colours.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "PngChunks.h"
#include "foundation/core/Exception.h"
#include "foundation/streams/MemoryStream.h"
#include "raster/png/RepeatedRowPngWriter.h"
#include "PngDecode.h"

using Varno::Common::EArgumentError;
using Varno::Common::Raster::Png::TRepeatedRowPngWriter;
using Varno::Common::Streams::TMemoryStream;

namespace {

// One distinct row (width pixels, blue-green-red) and how many rows show it.
struct TBand {
    std::vector<uint8_t> Bgr;
    int32_t Count;
};

struct TPicture {
    int32_t Width = 0;
    std::vector<TBand> Bands;
    int32_t Height() const {
        int32_t h = 0;
        for (const TBand& b : Bands) h += b.Count;
        return h;
    }
};

std::vector<uint8_t> Write(const TPicture& picture) {
    TMemoryStream stream;
    TRepeatedRowPngWriter writer(stream, picture.Width, picture.Height());
    for (const TBand& band : picture.Bands) writer.PutRows(band.Bgr.data(), band.Count);
    writer.Finish();
    const auto* bytes = static_cast<const uint8_t*>(stream.GetMemory());
    return {bytes, bytes + stream.GetSize()};
}

// The filtered image data, byte by byte as the PNG format defines it.
std::vector<uint8_t> SubFiltered(const TPicture& picture) {
    std::vector<uint8_t> out;
    for (const TBand& band : picture.Bands)
        for (int32_t r = 0; r < band.Count; ++r) {
            out.push_back(1);
            for (int32_t x = 0; x < picture.Width; ++x)
                for (int c = 0; c < 3; ++c) {
                    const uint8_t value = band.Bgr[3 * size_t(x) + 2 - c];
                    const uint8_t left = x > 0 ? band.Bgr[3 * size_t(x - 1) + 2 - c] : 0;
                    out.push_back(uint8_t(value - left));
                }
        }
    return out;
}

// A row of width pixels in light, with the pixels [from, to) of each span in dark.
std::vector<uint8_t> Row(int32_t width, std::vector<std::pair<int32_t, int32_t>> spans, uint32_t dark = 0x000000,
                         uint32_t light = 0xFFFFFF) {
    std::vector<uint8_t> bgr(3 * size_t(width));
    for (int32_t x = 0; x < width; ++x) {
        bool isDark = false;
        for (const auto& [from, to] : spans) isDark = isDark || (x >= from && x < to);
        const uint32_t c = isDark ? dark : light;
        bgr[3 * size_t(x)] = uint8_t(c >> 16);
        bgr[3 * size_t(x) + 1] = uint8_t(c >> 8);
        bgr[3 * size_t(x) + 2] = uint8_t(c);
    }
    return bgr;
}

std::vector<uint8_t> RandomRow(int32_t width, std::mt19937& random, int colours) {
    std::vector<uint8_t> bgr(3 * size_t(width));
    for (int32_t x = 0; x < width; ++x) {
        const uint32_t c = uint32_t(random() % uint32_t(colours)) * 0x3A5F17u;
        for (int k = 0; k < 3; ++k) bgr[3 * size_t(x) + size_t(k)] = uint8_t(c >> (8 * k));
    }
    return bgr;
}

struct TCase {
    std::string Name;
    TPicture Picture;
};
void PrintTo(const TCase& c, std::ostream* os) { *os << c.Name; }

std::vector<TCase> Cases() {
    std::vector<TCase> cases;
    cases.push_back({"one_pixel", {1, {{{0x10, 0x20, 0x30}, 1}}}});
    cases.push_back({"one_column_many_rows", {1, {{{0, 0, 0}, 5}, {{255, 255, 255}, 1}, {{0, 0, 0}, 300}}}});
    // Dark on light with module-like spans, rows repeated, a change at the
    // first pixel after a repeat (the copy then ends two bytes into the row).
    cases.push_back({"modules",
                     {40,
                      {{Row(40, {}), 4},
                       {Row(40, {{0, 7}, {20, 27}}), 7},
                       {Row(40, {{7, 14}, {27, 40}}), 7},
                       {Row(40, {{0, 1}}), 1},
                       {Row(40, {{1, 2}}), 2},
                       {Row(40, {}), 3}}}});
    // Rows that differ from the row above in bytes one and two apart: gaps too short for a copy.
    cases.push_back({"short_gaps",
                     {12,
                      {{Row(12, {}, 0x010203, 0x010204), 1},
                       {Row(12, {{1, 2}, {3, 4}, {5, 6}}, 0x010203, 0x010204), 2},
                       {Row(12, {{1, 2}, {2, 3}}, 0x000003, 0x010204), 1},
                       {Row(12, {{0, 12}}, 0x010203, 0x010204), 1}}}});
    // Colours that differ in one channel: a Sub difference with zeros beside it.
    cases.push_back({"one_channel",
                     {30, {{Row(30, {{3, 9}}, 0xFF0000, 0xFE0000), 2}, {Row(30, {{4, 10}}, 0x0000FF, 0x000000), 3}}}});
    // Two bytes equal before a difference, the first of them the row above's
    // last byte: too short for a copy, they are written as bytes from both rows.
    cases.push_back({"short_copy_across_rows",
                     {2,
                      {{{10, 10, 10, 10, 10, 10}, 1},
                       {{10, 10, 10, 10, 20, 10}, 1},
                       {{10, 10, 11, 17, 10, 11}, 1},
                       {{10, 10, 11, 17, 10, 11}, 2}}}});
    // 10,922 pixels: 32,767 bytes a row, the farthest copy of the row above;
    // 10,923: 32,770 bytes, past the window, every row from its own runs.
    for (const int32_t width : {10922, 10923, 12000}) {
        cases.push_back({"wide_" + std::to_string(width),
                         {width,
                          {{Row(width, {}), 2},
                           {Row(width, {{0, 100}, {5000, 5600}, {width - 3, width}}), 3},
                           {Row(width, {{100, 200}}), 1},
                           {Row(width, {}), 2}}}});
    }
    // Many colours, no repeats and then long ones: the image data take several IDAT chunks.
    std::mt19937 random(23);
    TPicture noise{700, {}};
    for (int i = 0; i < 60; ++i) noise.Bands.push_back({RandomRow(700, random, i % 2 == 0 ? 200 : 3), 1 + i % 4 * 30});
    cases.push_back({"random_rows", noise});
    return cases;
}

class RepeatedRowPng : public testing::TestWithParam<TCase> {};

TEST_P(RepeatedRowPng, InflatesToTheSubFilteredRowsAndDecodesToThePixels) {
    const TPicture& picture = GetParam().Picture;
    const std::vector<uint8_t> file = Write(picture);

    const std::vector<Testing::TChunk> chunks = Testing::SplitChunks(file);
    ASSERT_GE(chunks.size(), 3u);
    EXPECT_EQ(chunks.front().Type, "IHDR");
    EXPECT_EQ(chunks.back().Type, "IEND");
    for (size_t i = 1; i + 1 < chunks.size(); ++i) {
        EXPECT_EQ(chunks[i].Type, "IDAT");
        EXPECT_TRUE(chunks[i].CrcOk);
        if (i + 2 < chunks.size()) EXPECT_EQ(chunks[i].Data.size(), 65535u) << "chunk " << i;
    }
    // zlib refuses a stream whose Adler-32 is wrong.
    EXPECT_EQ(Testing::InflateImageData(chunks), SubFiltered(picture));

    const Testing::TDecodedPng png = Testing::DecodePng(file);
    ASSERT_TRUE(png.Ok) << png.Error;
    ASSERT_EQ(png.Width, uint32_t(picture.Width));
    ASSERT_EQ(png.Height, uint32_t(picture.Height()));
    EXPECT_EQ(png.ColorType, 2);
    size_t at = 0;
    for (const TBand& band : picture.Bands)
        for (int32_t r = 0; r < band.Count; ++r)
            for (int32_t x = 0; x < picture.Width; ++x, at += 3)
                ASSERT_TRUE(png.Pixels[at] == band.Bgr[3 * size_t(x) + 2] &&
                            png.Pixels[at + 1] == band.Bgr[3 * size_t(x) + 1] &&
                            png.Pixels[at + 2] == band.Bgr[3 * size_t(x)])
                    << "pixel " << x << " of a row of band " << (&band - picture.Bands.data());
}

INSTANTIATE_TEST_SUITE_P(Pictures, RepeatedRowPng, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<TCase>& info) { return info.param.Name; });

TEST(RepeatedRowPng, TheRandomRowsNeedSeveralChunks) {
    // The chunk checks above mean something only if a case has several IDAT chunks.
    const std::vector<TCase> cases = Cases();
    const std::vector<uint8_t> file = Write(cases.back().Picture);
    EXPECT_GT(Testing::SplitChunks(file).size(), 4u);
}

TEST(RepeatedRowPng, RefusesRowsThatDoNotFitThePicture) {
    TMemoryStream stream;
    EXPECT_THROW(TRepeatedRowPngWriter(stream, 0, 5), EArgumentError);
    EXPECT_THROW(TRepeatedRowPngWriter(stream, 5, 0), EArgumentError);

    TRepeatedRowPngWriter writer(stream, 2, 3);
    const uint8_t row[6] = {};
    EXPECT_THROW(writer.PutRows(row, 0), EArgumentError);
    EXPECT_THROW(writer.PutRows(row, 4), EArgumentError);
    writer.PutRows(row, 2);
    EXPECT_THROW(writer.Finish(), EArgumentError) << "one row is missing";
    writer.PutRows(row, 1);
    EXPECT_THROW(writer.PutRows(row, 1), EArgumentError);
    writer.Finish();
    const auto* bytes = static_cast<const uint8_t*>(stream.GetMemory());
    const Testing::TDecodedPng png = Testing::DecodePng({bytes, bytes + stream.GetSize()});
    ASSERT_TRUE(png.Ok) << png.Error;
    EXPECT_EQ(png.Pixels, std::vector<uint8_t>(18, 0));
}

} // namespace
