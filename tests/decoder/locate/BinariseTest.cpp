// The local threshold: a symbol under uneven light, low contrast, blur and
// noise comes out module-exact (every module and quiet-zone module right at
// its centre, and for 2-pixel modules at every pixel); flat pictures come
// out without a single finder pattern.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "DecoderPictures.h"
#include "LocateChecks.h"
#include "decoder/locate/Locate.h"

namespace {

using namespace Testing;
using Varno::Common::QRCode::TSymbolOptions;
using Varno::Common::QRDecoder::Binarise;
using Varno::Common::QRDecoder::FindFinderPatterns;
using Varno::Common::QRDecoder::TBinaryImage;
using Varno::Common::QRDecoder::TGreyView;

struct TLighting {
    std::string Name;
    int32_t Module; // whole pixels per module, upright
    std::function<void(TGreyPicture&)> Ill;
    TDrawing Drawing = {};
    bool Inverted = false;
};

// The modules (quiet zone included) whose pixels come out wrong: for 2-pixel
// modules every pixel, for 3-pixel ones the centre, for larger ones the
// inner half of the module.
int32_t WrongModules(const TSymbolGrid& grid, const TBinaryImage& image, int32_t module, int32_t quiet,
                     std::string& first) {
    int32_t wrong = 0;
    const int32_t inset = module == 2 ? 0 : module == 3 ? 1 : module / 4;
    for (int32_t my = -quiet; my < grid.Side + quiet; ++my)
        for (int32_t mx = -quiet; mx < grid.Side + quiet; ++mx) {
            const bool dark = mx >= 0 && my >= 0 && mx < grid.Side && my < grid.Side && grid.At(mx, my);
            bool right = true;
            for (int32_t y = inset; y < module - inset; ++y)
                for (int32_t x = inset; x < module - inset; ++x)
                    right = right && image.At((mx + quiet) * module + x, (my + quiet) * module + y) == dark;
            if (!right && wrong++ == 0) first = std::to_string(mx) + "," + std::to_string(my);
        }
    return wrong;
}

TEST(Binarise, ModuleExactUnderUnevenLightLowContrastBlurAndNoise) {
    const auto blur = [](double sigma) { return [sigma](TGreyPicture& p) { GaussianBlur(p, sigma); }; };
    const TLighting cases[] = {
        {"light falling to a quarter", 4, [](TGreyPicture& p) { UnevenLight(p, 1.0, 0.25); }},
        {"grey veil on one side", 4, [](TGreyPicture& p) { UnevenLight(p, 0.4, 1.0, 150, 0); }},
        {"low contrast", 4, nullptr, {110, 150}},
        {"low contrast in the dark", 3, nullptr, {20, 60}},
        {"2 px modules, blurred", 2, blur(0.8)},
        {"2 px modules, uneven light", 2, [](TGreyPicture& p) { UnevenLight(p, 0.3, 1.0); }},
        {"3 px modules, blurred, noisy", 3,
         [](TGreyPicture& p) {
             GaussianBlur(p, 1.0);
             AddNoise(p, 8, 5);
         }},
        {"large modules", 24, nullptr},
        {"large modules, noisy", 24, [](TGreyPicture& p) { AddNoise(p, 10, 6); }},
        {"large modules, uneven light", 20, [](TGreyPicture& p) { UnevenLight(p, 1.0, 0.35); }},
        {"inverted, uneven light", 4, [](TGreyPicture& p) { UnevenLight(p, 1.0, 0.4); }, {}, true},
        {"inverted, large modules", 16, nullptr, {}, true},
    };
    TSymbolOptions options;
    options.FixedVersion = 3;
    const TSymbolGrid grid = EncodeSymbol(u"threshold", options);
    constexpr int32_t kQuiet = 4;
    for (const TLighting& c : cases) {
        const int32_t size = (grid.Side + 2 * kQuiet) * c.Module;
        TGreyPicture picture(size, size, c.Drawing.Light);
        DrawSymbol(picture, grid, Similarity(grid.Side, c.Module, 0, size / 2.0, size / 2.0), c.Drawing);
        if (c.Ill) c.Ill(picture);
        if (c.Inverted) Invert(picture);
        const TBinaryImage image = Binarise(picture.View(), c.Inverted);
        ASSERT_EQ(image.Width, size);
        ASSERT_EQ(image.Height, size);
        std::string first;
        EXPECT_EQ(WrongModules(grid, image, c.Module, kQuiet, first), 0) << c.Name << ", first at " << first;
    }
}

TEST(Binarise, FlatPicturesShowNoFinders) {
    // The constant ones come out all light; a ramp may come out half dark.
    const std::function<void(TGreyPicture&)> flats[] = {
        [](TGreyPicture& p) { std::fill(p.Pixels.begin(), p.Pixels.end(), 0); },
        [](TGreyPicture& p) { std::fill(p.Pixels.begin(), p.Pixels.end(), 128); },
        [](TGreyPicture&) {},
        [](TGreyPicture& p) { UnevenLight(p, 0.0, 0.0, 0, 255); }, // a ramp from black to white
        [](TGreyPicture& p) {
            std::fill(p.Pixels.begin(), p.Pixels.end(), 140);
            AddNoise(p, 2, 3);
        },
    };
    for (size_t i = 0; i < std::size(flats); ++i) {
        TGreyPicture picture(333, 250);
        flats[i](picture);
        for (const bool inverted : {false, true}) {
            const TBinaryImage image = Binarise(picture.View(), inverted);
            EXPECT_TRUE(FindFinderPatterns(image).empty()) << i;
            if (!inverted && i < 3) {
                EXPECT_EQ(std::count(image.Dark.begin(), image.Dark.end(), 1), 0) << i;
            }
        }
    }
}

TEST(Binarise, NoisyPaperAroundALabelComesOutOneColour) {
    // A white label on grey paper: the label's edge is a faint edge, whose
    // threshold must not reach into the paper and speckle its noise, which
    // would make the pattern search wade through runs of one pixel.
    TSymbolOptions options;
    options.FixedVersion = 2;
    const TSymbolGrid grid = EncodeSymbol(u"label", options);
    for (const double sigma : {3.0, 4.0, 6.0}) {
        TGreyPicture picture(480, 360, 240);
        DrawSymbol(picture, grid, Similarity(grid.Side, 3, 0, 70, 70));
        AddNoise(picture, sigma, 21);
        const TBinaryImage image = Binarise(picture.View());
        // Speckled, about every other pixel would change colour along a row.
        int32_t changes = 0;
        for (int32_t y = 180; y < 360; ++y)
            for (int32_t x = 241; x < 480; ++x) changes += image.At(x, y) != image.At(x - 1, y) ? 1 : 0;
        EXPECT_LT(changes, 180 * 240 / 100) << sigma;
        EXPECT_EQ(FindFinderPatterns(image).size(), 3U) << sigma;
    }
}

TEST(Binarise, ViewsOfAnySizeAndStrideAndInconsistentOnes) {
    // A stride wider than the row and a size that is no multiple of the tiles.
    TSymbolOptions options;
    options.FixedVersion = 1;
    const TSymbolGrid grid = EncodeSymbol(u"1", options);
    TGreyPicture picture(61, 59);
    DrawSymbol(picture, grid, Similarity(grid.Side, 2, 0, 30.5, 29.5));
    const int32_t stride = 67;
    std::vector<uint8_t> padded(static_cast<size_t>(stride * picture.Height), 0);
    for (int32_t y = 0; y < picture.Height; ++y)
        std::copy_n(&picture.Pixels[static_cast<size_t>(y * picture.Width)], picture.Width,
                    &padded[static_cast<size_t>(y * stride)]);
    const TBinaryImage wide = Binarise(TGreyView{padded.data(), picture.Width, picture.Height, stride});
    EXPECT_EQ(wide.Dark, Binarise(picture.View()).Dark);
    EXPECT_EQ(wide.Dark.size(), static_cast<size_t>(61 * 59));
    EXPECT_EQ(FindFinderPatterns(wide).size(), 3U);

    EXPECT_TRUE(Binarise(TGreyView{nullptr, 0, 0, 0}).Dark.empty());
    EXPECT_TRUE(Binarise(TGreyView{padded.data(), 0, 5, 0}).Dark.empty());
    const uint8_t one = 0;
    EXPECT_EQ(Binarise(TGreyView{&one, 1, 1, 1}).Dark.size(), 1U);
    EXPECT_THROW(Binarise(TGreyView{padded.data(), 10, 10, 9}), std::invalid_argument);
    EXPECT_THROW(Binarise(TGreyView{padded.data(), -1, 10, 9}), std::invalid_argument);
    EXPECT_THROW(Binarise(TGreyView{nullptr, 10, 10, 10}), std::invalid_argument);
    // Pictures a pixel wide or high, and a binary image whose bytes do not match its size.
    for (const auto& [w, h] : {std::pair{1, 1}, {1, 57}, {61, 1}, {9, 2}}) {
        const TBinaryImage thin = Binarise(TGreyView{padded.data(), w, h, stride});
        EXPECT_TRUE(FindFinderPatterns(thin).empty()) << w << "x" << h;
    }
    EXPECT_THROW(FindFinderPatterns(TBinaryImage{10, 10, std::vector<uint8_t>(99)}), std::invalid_argument);
    EXPECT_TRUE(FindFinderPatterns(TBinaryImage{}).empty());
}

} // namespace
