// Micro QR through the C API: the setting's range, the grid and symbol info
// of on and auto, the quiet zone's own default, the failure of a text no
// Micro QR symbol holds (no file left), and every picture drawn from the grid.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "CApiTestSupport.h"
#include "PngDecode.h"
#include "tessera.h"

using CApiTest::Matrix;
using CApiTest::TGenerator;

namespace {

tessera_symbol_info Info(tessera_generator* g) {
    tessera_symbol_info info{};
    EXPECT_EQ(tessera_get_symbol_info(g, &info), TESSERA_OK) << tessera_error_description();
    return info;
}

void SetText(tessera_generator* g, const std::string& text) {
    ASSERT_EQ(tessera_set_data_utf8(g, text.data(), text.size()), TESSERA_OK);
}

size_t CollectBytes(void* context, const void* data, size_t count) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(context);
    bytes->insert(bytes->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + count);
    return count;
}

using TSave = int32_t (*)(tessera_generator*, const tessera_stream*);
std::string Saved(tessera_generator* g, TSave save) {
    std::vector<uint8_t> bytes;
    const tessera_stream stream{&bytes, &CollectBytes, nullptr, nullptr};
    EXPECT_EQ(save(g, &stream), TESSERA_OK) << tessera_error_description();
    return std::string(bytes.begin(), bytes.end());
}

// The dark modules of the SVG's path: "M x y.5" moves, "m dx dy" moves by, "h n" draws n modules.
std::vector<uint8_t> ModulesOfSvg(const std::string& svg, int32_t side) {
    std::vector<uint8_t> modules(static_cast<size_t>(side) * static_cast<size_t>(side), 0);
    const size_t d = svg.find(" d=\"");
    if (d == std::string::npos) return modules;
    const std::string path = svg.substr(d + 4, svg.find('"', d + 4) - d - 4);
    double x = 0, y = 0;
    for (const char* at = path.c_str(); *at;) {
        const char op = *at++;
        char* end = nullptr;
        const double a = std::strtod(at, &end);
        const double b = op == 'h' ? 0 : std::strtod(end, &end);
        at = end;
        if (op == 'M') {
            x = a;
            y = b - 0.5;
        } else if (op == 'm') {
            x += a;
            y += b;
        } else {
            for (int32_t k = 0; k < static_cast<int32_t>(a); ++k)
                modules[static_cast<size_t>(static_cast<int32_t>(y) * side + static_cast<int32_t>(x) + k)] = 1;
            x += a;
        }
    }
    return modules;
}

// The dark modules of the EPS: "x y n R" fills n modules of row y from column x.
std::vector<uint8_t> ModulesOfEps(const std::string& eps, int32_t side) {
    std::vector<uint8_t> modules(static_cast<size_t>(side) * static_cast<size_t>(side), 0);
    const size_t start = eps.find("0 0 0 setrgbcolor\n");
    std::istringstream in(eps.substr(start + 18, eps.find("restore") - start - 18));
    for (int32_t x, y, n; in >> x >> y >> n;) {
        std::string r;
        in >> r;
        for (int32_t k = 0; k < n; ++k) modules[static_cast<size_t>(y * side + x + k)] = 1;
    }
    return modules;
}

} // namespace

TEST(CApiMicro, RangeDefaultAndUnchangedValueOnError) {
    TGenerator g;
    int32_t how = -7;
    ASSERT_EQ(tessera_get_micro(g, &how), TESSERA_OK);
    EXPECT_EQ(how, TESSERA_MICRO_OFF);
    for (int32_t wrong : {-1, 3}) {
        EXPECT_EQ(tessera_set_micro(g, wrong), TESSERA_E_INVALIDARG);
        EXPECT_NE(std::string(tessera_error_description()).find("tessera_set_micro"), std::string::npos)
            << tessera_error_description();
    }
    ASSERT_EQ(tessera_set_micro(g, TESSERA_MICRO_AUTO), TESSERA_OK);
    EXPECT_EQ(tessera_set_micro(g, 3), TESSERA_E_INVALIDARG);
    ASSERT_EQ(tessera_get_micro(g, &how), TESSERA_OK);
    EXPECT_EQ(how, TESSERA_MICRO_AUTO);
    EXPECT_EQ(tessera_get_micro(nullptr, &how), TESSERA_E_POINTER);
}

// The smallest Micro QR symbol, framed by 2 light modules until the quiet
// zone is set; the info names M1 .. M4; auto turns to QR where none holds the text.
TEST(CApiMicro, GridInfoAndQuietZone) {
    struct TCase {
        std::string Text;
        int32_t How, Level, QuietZone; // QuietZone -1: never set
        int32_t Rows, Version, Micro;
    };
    const std::string digits36(36, '7');
    const TCase cases[] = {
        {"12345", TESSERA_MICRO_ON, TESSERA_LEVEL_L, -1, 11 + 4, 1, 1},
        {"12345", TESSERA_MICRO_ON, TESSERA_LEVEL_L, 4, 11 + 8, 1, 1},
        {"12345", TESSERA_MICRO_ON, TESSERA_LEVEL_L, 0, 11, 1, 1},
        {"12345", TESSERA_MICRO_ON, TESSERA_LEVEL_M, -1, 13 + 4, 2, 1},
        {"HELLO WORLD", TESSERA_MICRO_AUTO, TESSERA_LEVEL_L, -1, 15 + 4, 3, 1},
        {"hello", TESSERA_MICRO_ON, TESSERA_LEVEL_Q, -1, 17 + 4, 4, 1},
        {digits36, TESSERA_MICRO_AUTO, TESSERA_LEVEL_L, -1, 21 + 8, 1, 0},
        {"12345", TESSERA_MICRO_AUTO, TESSERA_LEVEL_H, -1, 21 + 8, 1, 0},
        {"12345", TESSERA_MICRO_OFF, TESSERA_LEVEL_L, -1, 21 + 8, 1, 0},
    };
    for (const TCase& c : cases) {
        TGenerator g;
        ASSERT_EQ(tessera_set_micro(g, c.How), TESSERA_OK);
        ASSERT_EQ(tessera_set_error_correction(g, c.Level), TESSERA_OK);
        if (c.QuietZone >= 0) ASSERT_EQ(tessera_set_quiet_zone(g, c.QuietZone), TESSERA_OK);
        SetText(g, c.Text);
        int32_t side = 0;
        const std::vector<uint8_t> grid = Matrix(g, &side);
        EXPECT_EQ(side, c.Rows) << c.Text << " zone " << c.QuietZone;
        const tessera_symbol_info info = Info(g);
        EXPECT_EQ(info.version, c.Version) << c.Text;
        EXPECT_EQ(info.micro, c.Micro) << c.Text;
        EXPECT_EQ(info.level, c.Level) << c.Text;
        int32_t zone = 0;
        ASSERT_EQ(tessera_get_quiet_zone(g, &zone), TESSERA_OK);
        EXPECT_EQ(zone, c.QuietZone < 0 ? 4 : c.QuietZone);
        // The finder's corner sits inside the quiet zone: light border, then dark.
        const int32_t border = (side - (c.Micro ? 9 + 2 * c.Version : 17 + 4 * c.Version)) / 2;
        EXPECT_EQ(grid[static_cast<size_t>(border * side + border)], 1) << c.Text;
        if (border > 0) EXPECT_EQ(grid[static_cast<size_t>((border - 1) * side + border)], 0) << c.Text;
    }
}

// A text no Micro QR symbol holds fails every operation under "on", with the
// message, and a picture file is not made.
TEST(CApiMicro, TooLongTextFailsWithoutAFile) {
    TGenerator g;
    ASSERT_EQ(tessera_set_micro(g, TESSERA_MICRO_ON), TESSERA_OK);
    ASSERT_EQ(tessera_set_error_correction(g, TESSERA_LEVEL_M), TESSERA_OK);
    SetText(g, "https://example.com/a");
    int32_t rows = 0, columns = 0;
    uint8_t* cells = nullptr;
    EXPECT_EQ(tessera_get_matrix(g, &rows, &columns, &cells), TESSERA_E_UNEXPECTED);
    EXPECT_STREQ(tessera_error_description(),
                 "The text does not fit any Micro QR symbol at level M: it needs 176 bits of data, M4-M holds 112.");
    tessera_symbol_info info{};
    EXPECT_EQ(tessera_get_symbol_info(g, &info), TESSERA_E_UNEXPECTED);
    const std::string path = testing::TempDir() + "micro-too-long/symbol.png";
    std::filesystem::remove_all(testing::TempDir() + "micro-too-long");
    EXPECT_EQ(tessera_save_png_file(g, path.c_str()), TESSERA_E_UNEXPECTED);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(tessera_save_svg_file(g, path.c_str()), TESSERA_E_UNEXPECTED);
    EXPECT_FALSE(std::filesystem::exists(path));
}

// PNG, BMP, SVG and EPS at one pixel per module show the Micro QR grid, quiet zone included.
TEST(CApiMicro, EveryPictureShowsTheGrid) {
    for (const std::string text : {"1", "ABC-123", "micro qr!"}) {
        TGenerator g;
        ASSERT_EQ(tessera_set_micro(g, TESSERA_MICRO_ON), TESSERA_OK);
        SetText(g, text);
        int32_t side = 0;
        const std::vector<uint8_t> grid = Matrix(g, &side);
        ASSERT_EQ(tessera_set_size(g, side), TESSERA_OK);

        const std::string png = Saved(g, tessera_save_png_stream);
        const Testing::TDecodedPng decoded = Testing::DecodePng(std::vector<uint8_t>(png.begin(), png.end()));
        ASSERT_TRUE(decoded.Ok) << decoded.Error;
        std::vector<uint8_t> pngModules;
        for (size_t i = 0; i + 2 < decoded.Pixels.size(); i += static_cast<size_t>(decoded.Channels))
            pngModules.push_back(decoded.Pixels[i] == 0);
        EXPECT_EQ(pngModules, grid) << text;

        const std::string bmp = Saved(g, tessera_save_bitmap_stream);
        const size_t stride = (static_cast<size_t>(side) * 3 + 3) / 4 * 4;
        ASSERT_EQ(bmp.size(), 54 + stride * static_cast<size_t>(side));
        std::vector<uint8_t> bmpModules;
        for (int32_t row = side - 1; row >= 0; --row)
            for (int32_t column = 0; column < side; ++column)
                bmpModules.push_back(bmp[54 + static_cast<size_t>(row) * stride + static_cast<size_t>(column) * 3] ==
                                     0);
        EXPECT_EQ(bmpModules, grid) << text;

        EXPECT_EQ(ModulesOfSvg(Saved(g, tessera_save_svg_stream), side), grid) << text;
        EXPECT_EQ(ModulesOfEps(Saved(g, tessera_save_eps_stream), side), grid) << text;
    }
}
