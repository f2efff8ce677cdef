// Stray pixels inside modules: from 3 pixels a module up, each module is the
// majority of points spread inside it, so that a lone wrong pixel (sensor
// noise, a speck of dust, salt and pepper) where a module's centre falls does
// not flip the module. Sampled through the whole sampler from the true finder
// triple, then read by the grid floor.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "DecoderPictures.h"
#include "SampleFixtures.h"
#include "decoder/grid/GridDecode.h"
#include "decoder/sample/Sample.h"

namespace {

using namespace Varno::Common::QRDecoder;
using Testing::TGreyPicture;
using Testing::TPlacement;
using Testing::TSymbolGrid;

const std::string kText = "stray pixels 0123456789";

TSymbolGrid SymbolAt(int32_t version, int32_t level) {
    Varno::Common::QRCode::TSymbolOptions options;
    options.FixedVersion = version;
    options.Level = level;
    return Testing::EncodeSymbol(std::u16string(kText.begin(), kText.end()), options);
}

int32_t WrongModules(const TModuleGrid& sampled, const TSymbolGrid& drawn) {
    int32_t count = 0;
    for (int32_t y = 0; y < drawn.Side; ++y) {
        for (int32_t x = 0; x < drawn.Side; ++x) {
            count += sampled.At(x, y) != drawn.At(x, y) ? 1 : 0;
        }
    }
    return count;
}

// The grid the sampler takes off the picture for the true finders.
TModuleGrid Sampled(const TBinaryImage& image, const TSymbolGrid& symbol, const TPlacement& placement) {
    const auto candidates = SampleSymbol(image, Testing::TrueFinders(symbol.Side, placement));
    if (candidates.empty() || candidates[0].Grid.Side != symbol.Side) {
        ADD_FAILURE() << "no grid of side " << symbol.Side;
        return TModuleGrid{symbol.Side, std::vector<uint8_t>(symbol.Dark.size(), 0), {}};
    }
    return candidates[0].Grid;
}

std::string TextOf(const TModuleGrid& grid) {
    const TGridResult result = DecodeGrid(grid, false);
    return result.Symbol ? result.Symbol->Text : "(unreadable)";
}

// Every module of an upright symbol, drawn on whole pixels, gets `stray`
// wrong pixels off its edge pixels (all of its pixels for a lone one, which
// a module of 3 pixels has no interior for). The pixels cycle from module to
// module through every place and, for two, every pair of places, the
// module's centre pixel among them.
struct TStrayCase {
    const char* Name;
    int32_t ModuleSize;
    int32_t Stray; // 1 or 2
};

const TStrayCase kStrayCases[] = {
    {"3 pixels a module, one stray", 3, 1},  {"4 pixels a module, one stray", 4, 1},
    {"5 pixels a module, one stray", 5, 1},  {"5 pixels a module, two strays", 5, 2},
    {"6 pixels a module, two strays", 6, 2},
};

// The places (dx, dy) within a module of `size` pixels that the strays take,
// one set per module in turn.
std::vector<std::vector<std::pair<int32_t, int32_t>>> StrayPatterns(int32_t size, int32_t stray) {
    const int32_t from = stray == 1 ? 0 : 1, to = stray == 1 ? size : size - 1;
    std::vector<std::pair<int32_t, int32_t>> places;
    for (int32_t dy = from; dy < to; ++dy) {
        for (int32_t dx = from; dx < to; ++dx) {
            places.emplace_back(dx, dy);
        }
    }
    std::vector<std::vector<std::pair<int32_t, int32_t>>> patterns;
    for (size_t i = 0; i < places.size(); ++i) {
        if (stray == 1) {
            patterns.push_back({places[i]});
            continue;
        }
        for (size_t j = i + 1; j < places.size(); ++j) {
            patterns.push_back({places[i], places[j]});
        }
    }
    return patterns;
}

TEST(StrayPixels, NoModuleFlipsForStrayPixelsInsideIt) {
    for (const TStrayCase& c : kStrayCases) {
        SCOPED_TRACE(c.Name);
        const TSymbolGrid symbol = SymbolAt(3, Varno::Common::QRCode::kLevelL);
        const int32_t m = c.ModuleSize, origin = 6 * m, size = 2 * origin + symbol.Side * m;
        const TPlacement placement = Testing::Similarity(symbol.Side, m, 0, size / 2.0, size / 2.0);
        TGreyPicture picture(size, size);
        Testing::DrawSymbol(picture, symbol, placement);
        TBinaryImage image = Testing::Threshold(picture);
        const auto patterns = StrayPatterns(m, c.Stray);
        int32_t centresFlipped = 0;
        for (int32_t y = 0; y < symbol.Side; ++y) {
            for (int32_t x = 0; x < symbol.Side; ++x) {
                const auto& pattern = patterns[static_cast<size_t>(y * symbol.Side + x) % patterns.size()];
                for (const auto& [dx, dy] : pattern) {
                    const int32_t px = origin + x * m + dx, py = origin + y * m + dy;
                    image.Dark[static_cast<size_t>(py * size + px)] ^= 1;
                    centresFlipped += dx == m / 2 && dy == m / 2 ? 1 : 0;
                }
            }
        }
        // The picture is one a reader of module centres alone could not read.
        EXPECT_GE(centresFlipped, symbol.Side * symbol.Side / 40);
        const TModuleGrid grid = Sampled(image, symbol, placement);
        EXPECT_EQ(WrongModules(grid, symbol), 0);
        EXPECT_EQ(TextOf(grid), kText);
    }
}

// Pixel noise over a turned symbol: salt and pepper (a share of the pixels
// set black or white at random), or heavy Gaussian noise before a plain
// threshold. Each pixel is wrong at random, independently, about one in ten;
// the modules the sampler gets wrong stay far below what the level mends,
// while the pixels under the module centres alone are wrong too often to read.
struct TNoiseCase {
    const char* Name;
    int32_t Version;
    int32_t Level;
    double ModuleSize;
    double Angle;
    double SaltAndPepper; // share of the pixels set black or white; 0 for none
    double Sigma;         // Gaussian noise; 0 for none
    uint32_t Seed;
    int32_t MostWrong; // modules the sampled grid may have wrong
};

const TNoiseCase kNoiseCases[] = {
    {"salt and pepper at 4 pixels", 4, Varno::Common::QRCode::kLevelM, 4, 12, 0.2, 0, 1, 30},
    {"salt and pepper at 5 pixels", 5, Varno::Common::QRCode::kLevelM, 5, 33, 0.2, 0, 2, 25},
    {"salt and pepper at 6 pixels", 3, Varno::Common::QRCode::kLevelL, 6, 0, 0.2, 0, 3, 15},
    {"Gaussian noise at 4 pixels", 4, Varno::Common::QRCode::kLevelM, 4, 200, 0, 95, 4, 30},
    {"Gaussian noise at 5 pixels", 6, Varno::Common::QRCode::kLevelM, 5, 290, 0, 95, 5, 25},
    {"Gaussian noise at 6 pixels", 2, Varno::Common::QRCode::kLevelL, 6, 75, 0, 95, 6, 10},
};

void SaltAndPepper(TGreyPicture& picture, double share, uint32_t seed) {
    std::mt19937 random(seed);
    const auto limit = static_cast<uint32_t>(share * 4294967295.0);
    for (uint8_t& p : picture.Pixels) {
        const uint32_t r = random();
        if (r < limit) {
            p = r < limit / 2 ? 0 : 255;
        }
    }
}

TEST(StrayPixels, NoisyPicturesSampleFarBelowWhatTheLevelMends) {
    for (const TNoiseCase& c : kNoiseCases) {
        SCOPED_TRACE(c.Name);
        const TSymbolGrid symbol = SymbolAt(c.Version, c.Level);
        const int32_t size = static_cast<int32_t>((symbol.Side + 10) * c.ModuleSize * 1.5);
        const TPlacement placement = Testing::Similarity(symbol.Side, c.ModuleSize, c.Angle, size / 2.0, size / 2.0);
        TGreyPicture picture(size, size);
        Testing::DrawSymbol(picture, symbol, placement);
        if (c.SaltAndPepper > 0) {
            SaltAndPepper(picture, c.SaltAndPepper, c.Seed);
        }
        if (c.Sigma > 0) {
            Testing::AddNoise(picture, c.Sigma, c.Seed);
        }
        const TBinaryImage image = Testing::Threshold(picture);
        // The grid of the pixels under the true module centres.
        TModuleGrid centres{symbol.Side, std::vector<uint8_t>(symbol.Dark.size(), 0), {}};
        for (int32_t y = 0; y < symbol.Side; ++y) {
            for (int32_t x = 0; x < symbol.Side; ++x) {
                const TPointF p = placement.Map(x + 0.5, y + 0.5);
                centres.Dark[static_cast<size_t>(y * symbol.Side + x)] =
                    image.At(static_cast<int32_t>(p.X), static_cast<int32_t>(p.Y)) ? 1 : 0;
            }
        }
        EXPECT_GT(WrongModules(centres, symbol), 2 * c.MostWrong);
        EXPECT_EQ(TextOf(centres), "(unreadable)");

        const TModuleGrid grid = Sampled(image, symbol, placement);
        EXPECT_LE(WrongModules(grid, symbol), c.MostWrong);
        EXPECT_EQ(TextOf(grid), kText);
    }
}

} // namespace
