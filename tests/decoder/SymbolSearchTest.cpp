// The driver's passes share what they found: a pass over a picture whose
// symbols an earlier pass read (the same picture again, or its half-size
// copy) skips their finder patterns instead of reading them twice.

#include <gtest/gtest.h>

#include "DecoderPictures.h"
#include "decoder/GreyPicture.h"
#include "decoder/SymbolSearch.h"

namespace {

using namespace Varno::Common::QRDecoder;

TEST(SymbolSearch, ALaterPassSkipsTheSymbolsAlreadyRead) {
    Testing::TGreyPicture picture(400, 220);
    const Testing::TSymbolGrid left = Testing::EncodeSymbol(u"left");
    const Testing::TSymbolGrid right = Testing::EncodeSymbol(u"right");
    Testing::DrawSymbol(picture, left, Testing::Similarity(left.Side, 6, 0, 100, 110));
    Testing::DrawSymbol(picture, right, Testing::Similarity(right.Side, 6, 15, 300, 110));
    Driver::TSearchState state;
    Driver::SearchPicture(picture.View(), false, 1, {}, state);
    ASSERT_EQ(state.Symbols.size(), 2u);
    Driver::SearchPicture(picture.View(), false, 1, {}, state);
    EXPECT_EQ(state.Symbols.size(), 2u);
    const Driver::TGreyBuffer half = Driver::HalfSize(picture.View());
    Driver::SearchPicture(half.View(), false, 2, {}, state);
    EXPECT_EQ(state.Symbols.size(), 2u);
    // A fresh state reads the half-size copy, corners in the full picture's pixels.
    Driver::TSearchState fresh;
    Driver::SearchPicture(half.View(), false, 2, {}, fresh);
    ASSERT_EQ(fresh.Symbols.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(fresh.Symbols[i].Corners[0].X, state.Symbols[i].Corners[0].X, 6);
        EXPECT_NEAR(fresh.Symbols[i].Corners[0].Y, state.Symbols[i].Corners[0].Y, 6);
    }
}

} // namespace
