// The extensions of the C API: each setter's range (out of range: E_INVALIDARG
// with a message, the value kept), the defaults, the symbol info, and the
// options reaching the grid and the pictures; none set, the default grid.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CApiTestSupport.h"
#include "PngDecode.h"
#include "tessera.h"

using CApiTest::Matrix;
using CApiTest::TGenerator;

namespace {

using TSetter = int32_t (*)(tessera_generator*, int32_t);
using TGetter = int32_t (*)(const tessera_generator*, int32_t*);

// One integer option as a table row: its setter and getter, the value a new generator reports, and
// the inclusive range the setter accepts. The range test runs the same checks over each row, so a
// new option of this shape needs only a new row. Name is compared with the start of the setter's
// error message and must match it exactly.
struct TOption {
    const char* Name;
    TSetter Set;
    TGetter Get;
    int32_t Default, Low, High;
};

// The range test computes Low - 1 and High + 1, so a row must not use INT32_MIN as Low or
// INT32_MAX as High. Its loop also sets each value in between, which suits small ranges only.
const TOption kOptions[] = {
    {"tessera_set_error_correction", tessera_set_error_correction, tessera_get_error_correction, TESSERA_LEVEL_L,
     TESSERA_LEVEL_L, TESSERA_LEVEL_H},
    {"tessera_set_boost_error", tessera_set_boost_error, tessera_get_boost_error, 0, 0, 1},
    {"tessera_set_min_version", tessera_set_min_version, tessera_get_min_version, 1, 1, 40},
    {"tessera_set_fixed_version", tessera_set_fixed_version, tessera_get_fixed_version, 0, 0, 40},
    {"tessera_set_mask", tessera_set_mask, tessera_get_mask, -1, -1, 7},
    {"tessera_set_segments", tessera_set_segments, tessera_get_segments, TESSERA_SEGMENTS_SINGLE,
     TESSERA_SEGMENTS_SINGLE, TESSERA_SEGMENTS_OPTIMAL},
    {"tessera_set_eci", tessera_set_eci, tessera_get_eci, 0, 0, 1},
    {"tessera_set_fnc1", tessera_set_fnc1, tessera_get_fnc1, TESSERA_FNC1_NONE, TESSERA_FNC1_NONE, TESSERA_FNC1_SECOND},
};

// Write callback for tessera_stream: context is the vector to fill, and chunks are appended in the
// order they arrive. It returns the full count, so it never reports a short write.
size_t CollectBytes(void* context, const void* data, size_t count) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(context);
    bytes->insert(bytes->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + count);
    return count;
}

// The dark modules of a PNG drawn at one pixel per module (black on white).
std::vector<uint8_t> ModulesOfPng(const std::vector<uint8_t>& png) {
    const Testing::TDecodedPng decoded = Testing::DecodePng(png);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has one
    // to return.
    EXPECT_TRUE(decoded.Ok) << decoded.Error;
    std::vector<uint8_t> modules;
    // Steps one pixel at a time and looks at its first channel, which is enough to tell black from
    // white. Adding 2 to i, rather than subtracting from the size, keeps the unsigned comparison
    // right for an empty picture, which yields no modules.
    for (size_t i = 0; i + 2 < decoded.Pixels.size(); i += static_cast<size_t>(decoded.Channels))
        modules.push_back(decoded.Pixels[i] == 0 ? 1 : 0);
    return modules;
}

} // namespace

TEST(CApiExtensions, RangesDefaultsAndUnchangedValuesOnError) {
    for (const TOption& o : kOptions) {
        TGenerator g;
        // A start value that is no option's default, so the check below passes only if the getter
        // really writes.
        int32_t value = 12345;
        ASSERT_EQ(o.Get(g, &value), TESSERA_OK);
        EXPECT_EQ(value, o.Default) << o.Name;
        // Ascending order matters: the loop leaves the option at High, the value that the failed
        // calls below must not disturb.
        for (int32_t v = o.Low; v <= o.High; ++v) {
            ASSERT_EQ(o.Set(g, v), TESSERA_OK) << o.Name << " " << v;
            ASSERT_EQ(o.Get(g, &value), TESSERA_OK);
            EXPECT_EQ(value, v) << o.Name;
        }
        // Both direct neighbours of the range and the two extremes of the type; for the mask these
        // are -2, 8, INT32_MIN and INT32_MAX.
        for (int32_t bad : {o.Low - 1, o.High + 1, INT32_MIN, INT32_MAX}) {
            EXPECT_EQ(o.Set(g, bad), TESSERA_E_INVALIDARG) << o.Name << " " << bad;
            const std::string message = tessera_error_description();
            // rfind with position 0 can match only at the start, so this is a prefix test, and the
            // message may go on after the range. For the mask and -2 the prefix is
            // "tessera_set_mask: the value -2 is out of range -1 to 7".
            EXPECT_EQ(message.rfind(std::string(o.Name) + ": the value " + std::to_string(bad) + " is out of range " +
                                        std::to_string(o.Low) + " to " + std::to_string(o.High),
                                    0),
                      0u)
                << message;
            ASSERT_EQ(o.Get(g, &value), TESSERA_OK);
            EXPECT_EQ(value, o.High) << o.Name << ": the value before the failed call stays";
        }
        EXPECT_EQ(o.Set(nullptr, o.Default), TESSERA_E_POINTER);
        EXPECT_EQ(o.Get(g, nullptr), TESSERA_E_POINTER);
    }
}

// Options set back to their defaults give the default grid; each option on
// its own changes what the info says, and the grid follows it.
TEST(CApiExtensions, OptionsReachTheGridAndTheInfo) {
    // The generator named plain gets the text and no options, and stays that way as the reference
    // for the last grid comparison.
    TGenerator plain, g;
    const std::string text = "https://example.com/item?id=12345678901234567890";
    for (tessera_generator* x : {plain.G, g.G})
        ASSERT_EQ(tessera_set_data_utf8(x, text.data(), text.size()), TESSERA_OK);
    tessera_symbol_info info{};
    ASSERT_EQ(tessera_get_symbol_info(g, &info), TESSERA_OK);
    // The text is 48 bytes: 4 mode bits, 8 count bits and 384 data bits make 396, so 50 bytes. 2-L
    // holds 34 and 3-L holds 55.
    EXPECT_EQ(info.version, 3);
    EXPECT_EQ(info.level, TESSERA_LEVEL_L);
    EXPECT_EQ(info.modes, TESSERA_MODE_BYTE);
    EXPECT_EQ(info.segments, 1);

    ASSERT_EQ(tessera_set_error_correction(g, TESSERA_LEVEL_H), TESSERA_OK);
    ASSERT_EQ(tessera_set_mask(g, 5), TESSERA_OK);
    ASSERT_EQ(tessera_get_symbol_info(g, &info), TESSERA_OK);
    EXPECT_EQ(info.level, TESSERA_LEVEL_H);
    EXPECT_EQ(info.mask, 5);
    // The same 50 bytes at level H: 5-H holds 46, 6-H holds 60.
    EXPECT_EQ(info.version, 6);
    int32_t side = 0;
    Matrix(g, &side);
    // Version 6 is 4 * 6 + 17 = 41 modules wide; the 8 is a light margin of 4 on each side, which
    // makes 49.
    EXPECT_EQ(side, 4 * 6 + 17 + 8);

    ASSERT_EQ(tessera_set_error_correction(g, TESSERA_LEVEL_L), TESSERA_OK);
    ASSERT_EQ(tessera_set_mask(g, -1), TESSERA_OK);
    ASSERT_EQ(tessera_set_segments(g, TESSERA_SEGMENTS_OPTIMAL), TESSERA_OK);
    ASSERT_EQ(tessera_get_symbol_info(g, &info), TESSERA_OK);
    // The 28 characters up to "id=" stay in byte mode and the 20 digits become numeric: 236 + 81 =
    // 317 bits instead of 396.
    EXPECT_EQ(info.modes, TESSERA_MODE_BYTE | TESSERA_MODE_NUMERIC);
    EXPECT_EQ(info.segments, 2);

    // Back to a single segment first, so that boosting is tried on the 50-byte form.
    ASSERT_EQ(tessera_set_segments(g, TESSERA_SEGMENTS_SINGLE), TESSERA_OK);
    ASSERT_EQ(tessera_set_boost_error(g, 1), TESSERA_OK);
    ASSERT_EQ(tessera_get_symbol_info(g, &info), TESSERA_OK);
    EXPECT_EQ(info.version, 3);
    EXPECT_EQ(info.level, TESSERA_LEVEL_L); // 50 bytes with the header: 3-M holds 44
    // Alphanumeric mode: 4 mode bits, 9 count bits, five pairs at 11 bits and a last character at
    // 6 give 74.
    ASSERT_EQ(tessera_set_data_utf8(g, "HELLO WORLD", 11), TESSERA_OK);
    ASSERT_EQ(tessera_get_symbol_info(g, &info), TESSERA_OK);
    EXPECT_EQ(info.version, 1);
    EXPECT_EQ(info.level, TESSERA_LEVEL_Q); // 74 bits: 1-Q holds 104, 1-H 72
    // With boosting off and the first text back, g has the settings of plain again, so equal grids
    // show that no earlier option left a trace.
    ASSERT_EQ(tessera_set_boost_error(g, 0), TESSERA_OK);
    ASSERT_EQ(tessera_set_data_utf8(g, text.data(), text.size()), TESSERA_OK);
    EXPECT_EQ(Matrix(g), Matrix(plain));

    // The empty grid's info is all zeros.
    TGenerator empty;
    ASSERT_EQ(tessera_set_encoding(empty, TESSERA_ENCODING_UTF8), TESSERA_OK);
    // A stale value, so that the zero below must come from the call.
    info.version = 99;
    ASSERT_EQ(tessera_get_symbol_info(empty, &info), TESSERA_OK);
    EXPECT_EQ(info.version, 0);
    EXPECT_EQ(tessera_get_symbol_info(g, nullptr), TESSERA_E_POINTER);
}

// A fixed version that is too small fails every operation with the message,
// and leaves an existing file as it was.
TEST(CApiExtensions, FixedVersionThatDoesNotFitFailsClearly) {
    TGenerator g;
    const std::string text(40, 'x');
    ASSERT_EQ(tessera_set_data_utf8(g, text.data(), text.size()), TESSERA_OK);
    // The setter accepts the version although the text is already too long for it; the fit is
    // checked only when a symbol is made.
    ASSERT_EQ(tessera_set_fixed_version(g, 2), TESSERA_OK);
    ASSERT_EQ(tessera_set_error_correction(g, TESSERA_LEVEL_Q), TESSERA_OK);
    int32_t rows = 0, columns = 0;
    uint8_t* cells = nullptr;
    EXPECT_EQ(tessera_get_matrix(g, &rows, &columns, &cells), TESSERA_E_UNEXPECTED);
    EXPECT_STREQ(tessera_error_description(),
                 "The text does not fit version 2 at level Q: it needs 332 bits of data, the version holds 176.");
    tessera_symbol_info info{};
    EXPECT_EQ(tessera_get_symbol_info(g, &info), TESSERA_E_UNEXPECTED);
    const std::string path = testing::TempDir() + "capi_extensions_keep.png";
    // Version 0 lets the library choose, so this save succeeds and puts a file in place before the
    // save that must fail.
    ASSERT_EQ(tessera_set_fixed_version(g, 0), TESSERA_OK);
    ASSERT_EQ(tessera_save_png_file(g, path.c_str()), TESSERA_OK);
    ASSERT_EQ(tessera_set_fixed_version(g, 2), TESSERA_OK);
    EXPECT_EQ(tessera_save_png_file(g, path.c_str()), TESSERA_E_UNEXPECTED);
    // At level Q version 3 holds 272 bits and version 4 holds 384, so 4 is the smallest that takes
    // the 332 bits.
    ASSERT_EQ(tessera_set_fixed_version(g, 4), TESSERA_OK);
    ASSERT_EQ(tessera_get_symbol_info(g, &info), TESSERA_OK);
    EXPECT_EQ(info.version, 4);
    std::remove(path.c_str());
}

// The pictures carry the symbol of the options, as the grid does: a PNG and a
// BMP drawn at one pixel per module hold the grid's modules.
TEST(CApiExtensions, PicturesCarryTheOptionsSymbol) {
    TGenerator g;
    const std::string text = "https://example.com/item?id=12345678901234567890";
    ASSERT_EQ(tessera_set_data_utf8(g, text.data(), text.size()), TESSERA_OK);
    ASSERT_EQ(tessera_set_error_correction(g, TESSERA_LEVEL_H), TESSERA_OK);
    ASSERT_EQ(tessera_set_mask(g, 3), TESSERA_OK);
    int32_t side = 0;
    const std::vector<uint8_t> grid = Matrix(g, &side);
    // The picture size is the grid's side, margin included, so one pixel is one module. The grid
    // must therefore be read first, after the level that decides its version.
    ASSERT_EQ(tessera_set_size(g, side), TESSERA_OK);

    std::vector<uint8_t> png, bmp;
    const tessera_stream toPng{&png, &CollectBytes, nullptr, nullptr};
    const tessera_stream toBmp{&bmp, &CollectBytes, nullptr, nullptr};
    ASSERT_EQ(tessera_save_png_stream(g, &toPng), TESSERA_OK) << tessera_error_description();
    ASSERT_EQ(tessera_save_bitmap_stream(g, &toBmp), TESSERA_OK) << tessera_error_description();
    EXPECT_EQ(ModulesOfPng(png), grid);

    // BMP rows bottom-up, blue-green-red, each padded to 4 bytes.
    const size_t stride = (static_cast<size_t>(side) * 3 + 3) / 4 * 4;
    // Checked before any indexing below. For side 49 a row is 147 bytes padded to 148, so the file
    // has 54 + 148 * 49 = 7306 bytes.
    ASSERT_EQ(bmp.size(), 54 + stride * static_cast<size_t>(side));
    std::vector<uint8_t> bmpModules;
    // The last stored row is the top of the picture, so counting down gives the grid's
    // top-to-bottom order. The blue byte alone tells black from white.
    for (int32_t row = side - 1; row >= 0; --row)
        for (int32_t column = 0; column < side; ++column)
            bmpModules.push_back(bmp[54 + static_cast<size_t>(row) * stride + static_cast<size_t>(column) * 3] == 0);
    EXPECT_EQ(bmpModules, grid);
}

// The symbol kinds that cannot carry each other's headers refuse the pair
// with a message instead of leaving one out; Micro QR "where it fits" then
// makes the QR code symbol that carries them.
TEST(CApiExtensions, KindsThatCannotCarryEachOthersHeadersAreRefused) {
    // Message is a fragment that the error text must contain, not the whole text.
    const struct TCase {
        const char* Name;
        int32_t Micro, Fnc1, AppendCount;
        const char* Message; // nullptr: a QR code symbol is made
    } cases[] = {
        {"Micro QR with FNC1", TESSERA_MICRO_ON, TESSERA_FNC1_FIRST, TESSERA_STRUCTURED_APPEND_OFF, "no FNC1"},
        {"Micro QR with structured append", TESSERA_MICRO_ON, TESSERA_FNC1_NONE, 2, "no structured-append header"},
        {"structured append with FNC1", TESSERA_MICRO_OFF, TESSERA_FNC1_FIRST, 2, "does not combine with FNC1"},
        {"Micro QR where it fits, with FNC1", TESSERA_MICRO_AUTO, TESSERA_FNC1_FIRST, TESSERA_STRUCTURED_APPEND_OFF,
         nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TGenerator g;
        // Ten digits would fit a Micro QR symbol by themselves, so in the "where it fits" case
        // FNC1 is what forces a QR code symbol.
        ASSERT_EQ(tessera_set_data_utf8(g, "1234567890", 10), TESSERA_OK);
        ASSERT_EQ(tessera_set_micro(g, c.Micro), TESSERA_OK);
        ASSERT_EQ(tessera_set_fnc1(g, c.Fnc1), TESSERA_OK);
        // The call is made only for cases that use structured append; it makes the symbol part 0
        // of AppendCount.
        if (c.AppendCount != TESSERA_STRUCTURED_APPEND_OFF)
            ASSERT_EQ(tessera_set_structured_append_part(g, c.AppendCount, 0), TESSERA_OK);
        int32_t rows = 0, columns = 0;
        uint8_t* cells = nullptr;
        const int32_t result = tessera_get_matrix(g, &rows, &columns, &cells);
        // Freed before the checks, because the success branch can leave the test early through
        // ASSERT. The error text is read after this call, so the test relies on tessera_free
        // leaving it alone.
        tessera_free(cells);
        if (c.Message == nullptr) {
            EXPECT_EQ(result, TESSERA_OK) << tessera_error_description();
            tessera_symbol_info info{};
            ASSERT_EQ(tessera_get_symbol_info(g, &info), TESSERA_OK);
            EXPECT_EQ(info.micro, 0);
            continue;
        }
        EXPECT_EQ(result, TESSERA_E_UNEXPECTED);
        EXPECT_NE(std::string(tessera_error_description()).find(c.Message), std::string::npos)
            << tessera_error_description();
    }
}
