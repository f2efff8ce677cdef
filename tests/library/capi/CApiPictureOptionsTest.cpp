// The picture extensions of the C API: DPI (pHYs), the opacity of each colour
// (tRNS, or an indexed picture) and SVG in module units. Every PNG is taken
// apart chunk by chunk, checked by pngcheck, read back by libpng and decoded
// by zbar; with the options at their defaults the bytes are the default ones.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CApiTestSupport.h"
#include "PngChunks.h"
#include "PngDecode.h"
#include "QrDecode.h"
#include "ScratchFolder.h"
#include "tessera.h"

using CApiTest::TGenerator;

namespace {

// The context is the vector that Save owns, so the blocks the library writes are joined in call
// order. Returning count tells the caller that the whole block was taken.
size_t Append(void* context, const void* data, size_t count) {
    static_cast<std::vector<uint8_t>*>(context)->insert(static_cast<std::vector<uint8_t>*>(context)->end(),
                                                        static_cast<const uint8_t*>(data),
                                                        static_cast<const uint8_t*>(data) + count);
    return count;
}

// The numeric order, Png 0 to Eps 3, is what a failed comparison prints in the default-bytes test.
enum class TKind { Png, Bmp, Svg, Eps };

// Saves into memory through the stream calls, so two pictures can be compared byte by byte. A
// failed save is reported by EXPECT and the bytes received so far are still returned, because
// ASSERT cannot be used in a function that returns a value.
std::vector<uint8_t> Save(tessera_generator* generator, TKind kind) {
    std::vector<uint8_t> bytes;
    const tessera_stream stream{&bytes, &Append, nullptr, nullptr};
    // Starts as an error, so a kind without a case in the switch fails the check below instead of
    // passing with no bytes.
    int32_t result = TESSERA_E_UNEXPECTED;
    switch (kind) {
    case TKind::Png: result = tessera_save_png_stream(generator, &stream); break;
    case TKind::Bmp: result = tessera_save_bitmap_stream(generator, &stream); break;
    case TKind::Svg: result = tessera_save_svg_stream(generator, &stream); break;
    case TKind::Eps: result = tessera_save_eps_stream(generator, &stream); break;
    }
    EXPECT_EQ(result, TESSERA_OK) << tessera_error_description();
    return bytes;
}

// Colours are 0x00BBGGRR: 0x000000FF is red. The text length comes from strlen, so a text with a
// NUL inside would be cut there. A failing ASSERT leaves only this function; the calling test runs
// on with the settings made so far.
void Prepare(tessera_generator* generator, const char* text, int32_t size, int32_t color, int32_t background) {
    ASSERT_EQ(tessera_set_data_utf8(generator, text, std::strlen(text)), TESSERA_OK);
    ASSERT_EQ(tessera_set_size(generator, size), TESSERA_OK);
    ASSERT_EQ(tessera_set_color(generator, color), TESSERA_OK);
    ASSERT_EQ(tessera_set_background_color(generator, background), TESSERA_OK);
}

// Gives the chunk order for comparison with a literal list and checks each CRC on the way, so
// callers need no CRC check of their own.
std::vector<std::string> ChunkTypes(const std::vector<uint8_t>& png) {
    std::vector<std::string> types;
    for (const Testing::TChunk& chunk : Testing::SplitChunks(png)) {
        EXPECT_TRUE(chunk.CrcOk) << chunk.Type;
        // A run of IDAT chunks counts as one, since an encoder may split the image data: IHDR,
        // IDAT, IDAT, IEND becomes IHDR, IDAT, IEND. Any other type that repeats is kept twice and
        // so breaks the comparison.
        if (types.empty() || types.back() != chunk.Type || chunk.Type != "IDAT") types.push_back(chunk.Type);
    }
    return types;
}

// Takes the first chunk of the type. A missing chunk and an empty one both give an empty vector,
// so a caller that must tell them apart also needs ChunkTypes.
std::vector<uint8_t> ChunkData(const std::vector<uint8_t>& png, const std::string& type) {
    for (const Testing::TChunk& chunk : Testing::SplitChunks(png))
        if (chunk.Type == type) return chunk.Data;
    return {};
}

// The picture as a viewer shows it on white, in grey, for zbar.
std::vector<uint8_t> OnWhite(const Testing::TRgbaPng& png) {
    std::vector<uint8_t> grey(static_cast<size_t>(png.Width) * png.Height);
    for (size_t i = 0; i < grey.size(); ++i) {
        const uint8_t* p = png.Rgba.data() + 4 * i;
        int sum = 0;
        // Blends one channel over white. In the "both partial" case dark red of alpha 200 gives
        // 255, 55, 55 and a grey of 121, while light green of alpha 50 gives 205, 255, 205 and a
        // grey of 221, which leaves zbar a contrast to read.
        for (int c = 0; c < 3; ++c) sum += (p[c] * p[3] + 255 * (255 - p[3])) / 255;
        grey[i] = static_cast<uint8_t>(sum / 3);
    }
    return grey;
}

// Whether pixel (x, y) of a side x side picture of the modules x modules grid
// is dark, by the nearest-neighbour rule of the pictures: each pixel shows the
// module floor(x * modules / side); below the module count a pixel is dark
// when any module that falls on it (floor(m * side / modules)) is.
bool DarkAt(const uint8_t* cells, int32_t modules, int32_t side, uint32_t x, uint32_t y) {
    const auto n = static_cast<uint32_t>(modules), s = static_cast<uint32_t>(side);
    // The multiplication must come before the division, or the integer quotient would be lost.
    // With 29 modules on 116 pixels, x = 7 gives 203 / 116 = 1, the second module.
    if (s >= n) return cells[(y * n / s) * n + x * n / s] != 0;
    // Here one pixel covers several modules, so the grid is searched for those that land on it.
    // With 29 modules on 10 pixels, modules 0 to 2 fall on pixel 0 (2 * 10 / 29 = 0) and module 3
    // on pixel 1 (30 / 29 = 1).
    for (uint32_t r = 0; r < n; ++r)
        for (uint32_t c = 0; c < n; ++c)
            if (r * s / n == y && c * s / n == x && cells[r * n + c] != 0) return true;
    return false;
}

// One table drives the four settings through the same steps, so a new integer setting with a range
// needs only a row. Name must be the setter's exact name, because the error text is searched for
// it.
TEST(CApiPictureOptions, SettersKeepTheirRangeAndKeepTheValueOnARefusal) {
    struct TCase {
        const char* Name;
        int32_t (*Set)(tessera_generator*, int32_t);
        int32_t (*Get)(const tessera_generator*, int32_t*);
        int32_t Default, Low, High;
    };
    const TCase cases[] = {
        {"tessera_set_dpi", tessera_set_dpi, tessera_get_dpi, 0, 0, 1000000},
        {"tessera_set_background_alpha", tessera_set_background_alpha, tessera_get_background_alpha, 255, 0, 255},
        {"tessera_set_color_alpha", tessera_set_color_alpha, tessera_get_color_alpha, 255, 0, 255},
        {"tessera_set_svg_module_units", tessera_set_svg_module_units, tessera_get_svg_module_units, 0, 0, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TGenerator generator;
        // A value outside the four ranges, so a getter that returns OK without writing is noticed.
        int32_t value = -7;
        ASSERT_EQ(c.Get(generator, &value), TESSERA_OK);
        EXPECT_EQ(value, c.Default);
        // High must come last: the refusals below expect it to be the value still stored.
        for (const int32_t good : {c.Low, c.High}) {
            ASSERT_EQ(c.Set(generator, good), TESSERA_OK);
            ASSERT_EQ(c.Get(generator, &value), TESSERA_OK);
            EXPECT_EQ(value, good);
        }
        // The nearest values outside the range and the extremes of the type: for the DPI these are
        // -1, 1000001 and both ends of int32_t.
        for (const int32_t bad : {c.Low - 1, c.High + 1, INT32_MIN, INT32_MAX}) {
            EXPECT_EQ(c.Set(generator, bad), TESSERA_E_INVALIDARG) << bad;
            EXPECT_NE(std::string(tessera_error_description()).find(c.Name), std::string::npos);
            ASSERT_EQ(c.Get(generator, &value), TESSERA_OK);
            EXPECT_EQ(value, c.High) << "a refused value leaves the setting as it was";
        }
        EXPECT_EQ(c.Set(nullptr, c.Low), TESSERA_E_POINTER);
        EXPECT_EQ(c.Get(generator, nullptr), TESSERA_E_POINTER);
    }
}

// The touched generator goes away from its defaults and back, and must then save the same bytes as
// one whose options were never set.
TEST(CApiPictureOptions, OptionsBackAtTheirDefaultsGiveTheDefaultBytes) {
    TGenerator plain, touched;
    for (tessera_generator* g : {plain.G, touched.G}) Prepare(g, "HELLO WORLD", 200, 0x00336699, 0x00EEDDCC);
    ASSERT_EQ(tessera_set_dpi(touched, 300), TESSERA_OK);
    ASSERT_EQ(tessera_set_color_alpha(touched, 3), TESSERA_OK);
    ASSERT_EQ(tessera_set_background_alpha(touched, 0), TESSERA_OK);
    ASSERT_EQ(tessera_set_svg_module_units(touched, 1), TESSERA_OK);
    // BMP has neither alpha nor resolution: the options leave it alone.
    EXPECT_EQ(Save(touched, TKind::Bmp), Save(plain, TKind::Bmp));
    ASSERT_EQ(tessera_set_dpi(touched, 0), TESSERA_OK);
    ASSERT_EQ(tessera_set_color_alpha(touched, 255), TESSERA_OK);
    ASSERT_EQ(tessera_set_background_alpha(touched, 255), TESSERA_OK);
    ASSERT_EQ(tessera_set_svg_module_units(touched, 0), TESSERA_OK);
    for (const TKind kind : {TKind::Png, TKind::Bmp, TKind::Svg, TKind::Eps})
        EXPECT_EQ(Save(touched, kind), Save(plain, kind)) << static_cast<int>(kind);
    // The comparison above would also pass if both generators wrote an extra chunk, so the default
    // list is pinned here: no pHYs and no tRNS.
    EXPECT_EQ(ChunkTypes(Save(plain, TKind::Png)), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
}

// An inch is 0.0254 m, so the value is dpi / 0.0254 to the nearest integer. 72 gives 2834.65 and
// must be stored as 2835, where truncation would give 2834; 1 gives 39.37 and rounds down to 39.
// The last row is the highest DPI accepted.
TEST(CApiPictureOptions, DpiWritesPhysInPixelsPerMetreRounded) {
    const struct {
        int32_t Dpi;
        uint32_t PerMetre;
    } cases[] = {{1, 39}, {72, 2835}, {96, 3780}, {300, 11811}, {600, 23622}, {1000000, 39370079}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Dpi);
        TGenerator generator;
        Prepare(generator, "DPI", 58, 0, 0x00FFFFFF);
        ASSERT_EQ(tessera_set_dpi(generator, c.Dpi), TESSERA_OK);
        const std::vector<uint8_t> png = Save(generator, TKind::Png);
        EXPECT_EQ(ChunkTypes(png), (std::vector<std::string>{"IHDR", "pHYs", "IDAT", "IEND"}));
        const Testing::TRgbaPng read = Testing::DecodePngRgba(png);
        ASSERT_TRUE(read.Ok) << read.Error;
        EXPECT_TRUE(read.HasResolution);
        EXPECT_EQ(read.ResolutionX, c.PerMetre);
        EXPECT_EQ(read.ResolutionY, c.PerMetre);
        // Unit 1 is the metre in pHYs; 0 would make the two numbers a mere aspect ratio.
        EXPECT_EQ(read.ResolutionUnit, 1);
        // A resolution alone leaves the picture in truecolour; only the alphas lead to the indexed
        // form.
        EXPECT_EQ(read.ColorType, 2);
    }
}

// Every form of transparency: the chunks, and each pixel as libpng reads it
// against the opaque picture of the same settings.
TEST(CApiPictureOptions, TransparencyChoosesTheSmallestFormAndKeepsEveryPixel) {
    // One alpha of 0 with the other at 255 and two different colours gives truecolour (type 2)
    // with a colour key: tRNS holds the transparent colour as three 16-bit samples, so 0x00102030
    // becomes 0, 0x30, 0, 0x20, 0, 0x10. The other rows need a 1-bit palette (type 3), where tRNS
    // holds the alphas, background first. A final 255 is left out, as PNG allows: light 128 with
    // opaque dark is just {128}.
    const struct {
        const char* Label;
        int32_t Color, Background, ColorAlpha, BackgroundAlpha, Size, Dpi;
        int ColorType, BitDepth;
        std::vector<std::string> Chunks;
        std::vector<uint8_t> Trns;
    } cases[] = {
        {"light transparent",
         0x00102030,
         0x00FFFFFF,
         255,
         0,
         116,
         0,
         2,
         8,
         {"IHDR", "tRNS", "IDAT", "IEND"},
         {0, 0xFF, 0, 0xFF, 0, 0xFF}},
        {"dark transparent, with dpi",
         0x00102030,
         0x00C0B0A0,
         0,
         255,
         116,
         150,
         2,
         8,
         {"IHDR", "tRNS", "pHYs", "IDAT", "IEND"},
         {0, 0x30, 0, 0x20, 0, 0x10}},
        {"half-transparent light",
         0,
         0x00FFFFFF,
         255,
         128,
         116,
         0,
         3,
         1,
         {"IHDR", "PLTE", "tRNS", "IDAT", "IEND"},
         {128}},
        {"both partial",
         0x000000FF,
         0x0000FF00,
         200,
         50,
         100,
         0,
         3,
         1,
         {"IHDR", "PLTE", "tRNS", "IDAT", "IEND"},
         {50, 200}},
        {"both transparent, with dpi",
         0,
         0x00FFFFFF,
         0,
         0,
         87,
         300,
         3,
         1,
         {"IHDR", "PLTE", "tRNS", "pHYs", "IDAT", "IEND"},
         {0, 0}},
        // The same bytes in both colours: a colour key would hide the dark modules too.
        {"transparent light of the dark bytes",
         0,
         0,
         255,
         0,
         116,
         0,
         3,
         1,
         {"IHDR", "PLTE", "tRNS", "IDAT", "IEND"},
         {0}},
        // Indexed rows of one pixel, and of a width that is no multiple of 8 (bits past the end are 0).
        {"both partial, size 1",
         0x00000000,
         0x00FFFFFF,
         200,
         100,
         1,
         0,
         3,
         1,
         {"IHDR", "PLTE", "tRNS", "IDAT", "IEND"},
         {100, 200}},
        {"both partial, 1003 wide",
         0x00000000,
         0x00FFFFFF,
         200,
         100,
         1003,
         0,
         3,
         1,
         {"IHDR", "PLTE", "tRNS", "IDAT", "IEND"},
         {100, 200}},
        // Alpha 255 for dark with a transparent light of other bytes, size not a multiple of 29.
        {"light transparent, odd size",
         0,
         0x00FFFFFF,
         255,
         0,
         203,
         0,
         2,
         8,
         {"IHDR", "tRNS", "IDAT", "IEND"},
         {0, 0xFF, 0, 0xFF, 0, 0xFF}},
    };
    const TesseraTest::TScratchFolder folder("tessera-capi-alpha");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        // The two generators differ only in alpha and DPI, so a difference in colour between their
        // pictures comes from those options.
        TGenerator opaque, generator;
        Prepare(opaque, "HELLO WORLD", c.Size, c.Color, c.Background);
        Prepare(generator, "HELLO WORLD", c.Size, c.Color, c.Background);
        ASSERT_EQ(tessera_set_color_alpha(generator, c.ColorAlpha), TESSERA_OK);
        ASSERT_EQ(tessera_set_background_alpha(generator, c.BackgroundAlpha), TESSERA_OK);
        ASSERT_EQ(tessera_set_dpi(generator, c.Dpi), TESSERA_OK);
        const std::vector<uint8_t> png = Save(generator, TKind::Png);
        EXPECT_EQ(ChunkTypes(png), c.Chunks);
        EXPECT_EQ(ChunkData(png, "tRNS"), c.Trns);
        EXPECT_EQ(Testing::PngCheck(png, folder.Path()), "");
        const Testing::TRgbaPng read = Testing::DecodePngRgba(png);
        const Testing::TRgbaPng reference = Testing::DecodePngRgba(Save(opaque, TKind::Png));
        ASSERT_TRUE(read.Ok) << read.Error;
        ASSERT_TRUE(reference.Ok) << reference.Error;
        EXPECT_EQ(read.ColorType, c.ColorType);
        EXPECT_EQ(read.BitDepth, c.BitDepth);
        // DarkAt works from c.Size while the loops run over the decoded size, so the two must
        // agree before pixels are compared.
        ASSERT_EQ(read.Width, static_cast<uint32_t>(c.Size));
        ASSERT_EQ(read.Height, static_cast<uint32_t>(c.Size));
        // The matrix says which pixels are dark; the pixel keeps its colour and gets that colour's alpha.
        int32_t rows = 0, columns = 0;
        // The library allocates the cells and the test must release them with tessera_free. No
        // ASSERT stands between the successful call and the release, so no early return skips it.
        uint8_t* cells = nullptr;
        ASSERT_EQ(tessera_get_matrix(generator, &rows, &columns, &cells), TESSERA_OK);
        // Turns 0x00BBGGRR into the 0xRRGGBB order of PixelAt: 0x00102030 becomes 0x302010.
        const auto rgb = [](int32_t color) {
            return static_cast<uint32_t>(color & 0xFF) << 16 | static_cast<uint32_t>(color & 0xFF00) |
                   static_cast<uint32_t>(color >> 16 & 0xFF);
        };
        // Mismatches are counted and checked once; the widest case has over a million pixels, and
        // one message for each would bury the result.
        int wrong = 0;
        for (uint32_t y = 0; y < read.Height; ++y)
            for (uint32_t x = 0; x < read.Width; ++x) {
                const bool dark = DarkAt(cells, rows, c.Size, x, y);
                // In the "both partial" case a dark pixel must read 0xC8FF0000 (alpha 200, red)
                // and a light one 0x3200FF00 (alpha 50, green).
                const uint32_t expected = dark ? static_cast<uint32_t>(c.ColorAlpha) << 24 | rgb(c.Color)
                                               : static_cast<uint32_t>(c.BackgroundAlpha) << 24 | rgb(c.Background);
                // The opaque picture is compared without its alpha byte. Fully transparent pixels
                // must keep their colour too, and where both colours are the same only the alpha
                // tells dark from light.
                if (read.PixelAt(x, y) != expected || (reference.PixelAt(x, y) & 0xFFFFFF) != (expected & 0xFFFFFF))
                    ++wrong;
            }
        tessera_free(cells);
        EXPECT_EQ(wrong, 0);
        // Decoding also needs two pixels for each module, 58 for this grid of 29. This leaves out
        // the size 1 picture, the transparent dark one and the one where both alphas are 0.
        if (c.ColorAlpha > c.BackgroundAlpha && c.Size >= 2 * rows) // dark shows darker than light on white
            EXPECT_EQ(
                Testing::DecodeQr(static_cast<int32_t>(read.Width), static_cast<int32_t>(read.Height), OnWhite(read)),
                (std::vector<std::string>{"HELLO WORLD"}));
    }
}

// Below the module count several modules share a pixel: dark wins in the indexed form too.
TEST(CApiPictureOptions, IndexedPictureSmallerThanTheGridIsDarkWhereTheOpaqueOneIs) {
    TGenerator opaque, generator;
    Prepare(opaque, "HELLO WORLD", 10, 0x00000040, 0x00FFFFFF);
    Prepare(generator, "HELLO WORLD", 10, 0x00000040, 0x00FFFFFF);
    // An alpha that is neither 0 nor 255 cannot be given by a colour key, so this forces the
    // indexed form.
    ASSERT_EQ(tessera_set_background_alpha(generator, 100), TESSERA_OK);
    const Testing::TRgbaPng read = Testing::DecodePngRgba(Save(generator, TKind::Png));
    const Testing::TRgbaPng reference = Testing::DecodePngRgba(Save(opaque, TKind::Png));
    ASSERT_TRUE(read.Ok && reference.Ok) << read.Error << reference.Error;
    ASSERT_EQ(read.Width, 10u);
    int dark = 0;
    for (uint32_t y = 0; y < 10; ++y)
        for (uint32_t x = 0; x < 10; ++x) {
            // The light colour is pure white, so any other colour in the opaque picture marks a
            // dark pixel.
            const bool isDark = (reference.PixelAt(x, y) & 0xFFFFFF) != 0xFFFFFF;
            dark += isDark;
            // 0x40 in the low byte of the setting is red, hence 0xFF400000 for dark; the light
            // alpha of 100 is 0x64.
            EXPECT_EQ(read.PixelAt(x, y), isDark ? 0xFF400000u : 0x64FFFFFFu) << x << ',' << y;
        }
    // Without this, two pictures that were light throughout would agree and pass.
    EXPECT_GT(dark, 0);
}

} // namespace
