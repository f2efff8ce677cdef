// The reader's own pass over a picture at full size (threshold, finder
// search, sampling, grid), on a symbol with a speck at the centre of one
// module in five: the pass reads it by itself. The reader's half-size copy
// would average the specks away, but costs two more passes.

#include <gtest/gtest.h>

#include "DecoderPictures.h"
#include "decoder/SymbolSearch.h"

namespace {

using namespace Varno::Common::QRDecoder;
using Testing::TGreyPicture;
using Testing::TPlacement;
using Testing::TSymbolGrid;

struct TSpeckCase {
    int32_t Version;
    double ModuleSize;
    double Angle;
};

const TSpeckCase kSpeckCases[] = {
    {2, 3, 0}, {2, 4, 200}, {5, 4, 13}, {2, 5, 13}, {5, 5, 200}, {2, 6, 0}, {5, 6, 13},
};

TEST(StrayPixelPass, ReadsASymbolWithASpeckInOneModuleInFive) {
    for (const TSpeckCase& c : kSpeckCases) {
        SCOPED_TRACE("version " + std::to_string(c.Version) + ", " + std::to_string(c.ModuleSize) +
                     " pixels a module, turned " + std::to_string(c.Angle));
        Varno::Common::QRCode::TSymbolOptions options;
        options.FixedVersion = c.Version;
        options.Level = Varno::Common::QRCode::kLevelM;
        const TSymbolGrid symbol = Testing::EncodeSymbol(u"specks 0123456789", options);
        const int32_t size = static_cast<int32_t>((symbol.Side + 10) * c.ModuleSize * 1.5);
        const TPlacement placement = Testing::Similarity(symbol.Side, c.ModuleSize, c.Angle, size / 2.0, size / 2.0);
        TGreyPicture picture(size, size);
        Testing::DrawSymbol(picture, symbol, placement);
        for (int32_t k = 0; k < symbol.Side * symbol.Side; k += 5) {
            const int32_t x = k % symbol.Side, y = k / symbol.Side;
            const TPointF centre = placement.Map(x + 0.5, y + 0.5);
            picture.At(static_cast<int32_t>(centre.X), static_cast<int32_t>(centre.Y)) = symbol.At(x, y) ? 255 : 0;
        }
        Driver::TSearchState state;
        Driver::SearchPicture(picture.View(), false, 1, {}, state);
        ASSERT_EQ(state.Symbols.size(), 1u);
        EXPECT_EQ(state.Symbols[0].Text, "specks 0123456789");
    }
}

} // namespace
