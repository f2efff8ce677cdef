// The decoder's entry points: the view checked, then passes over the picture
// until one reads something: dark on light; light on dark; the same two over
// a half-size copy, which averages out noise and blur; the same two with the
// threshold's narrow neighbourhood, which follows a bright spot and keeps
// the light modules of a blurred symbol. A clean picture pays
// for one pass (the threshold is most of its cost); the price is that a
// picture with symbols of both polarities gives only its dark-on-light ones.

#include <algorithm>
#include <stdexcept>
#include <string>

#include "decoder/GreyPicture.h"
#include "decoder/QRDecoder.h"
#include "decoder/SymbolSearch.h"
#include "raster/Raster.h"

namespace Varno::Common::QRDecoder {

namespace {

void CheckView(const TGreyView& picture) {
    if (picture.Width < 0 || picture.Height < 0) {
        throw std::invalid_argument("The picture's size " + std::to_string(picture.Width) + " x " +
                                    std::to_string(picture.Height) + " is negative.");
    }
    if (picture.Width == 0 || picture.Height == 0) {
        return;
    }
    if (picture.Pixels == nullptr) {
        throw std::invalid_argument("The picture has a size but no pixels.");
    }
    // Rows top-down: a bottom-up picture is passed as its copy, not by a negative stride.
    if (picture.Stride < picture.Width) {
        throw std::invalid_argument("The picture's stride " + std::to_string(picture.Stride) +
                                    " is shorter than its width " + std::to_string(picture.Width) + ".");
    }
}

// Dark on light, then, when that reads nothing and the options allow, light on dark.
void EitherPolarity(const TGreyView& picture, float scale, const TDecodeOptions& options, Driver::TSearchState& state,
                    TNeighbourhood neighbourhood = TNeighbourhood::Wide) {
    Driver::SearchPicture(picture, false, scale, options, state, neighbourhood);
    if (state.Symbols.empty() && options.TryLightOnDark) {
        Driver::SearchPicture(picture, true, scale, options, state, neighbourhood);
    }
}

// Below this side a half-size copy keeps too few pixels per module to read.
constexpr int32_t kSmallestHalvedSide = 42;

} // namespace

std::vector<TDecodedSymbol> DecodeGrey(const TGreyView& picture, const TDecodeOptions& options) {
    CheckView(picture);
    Driver::TSearchState state;
    if (picture.Width == 0 || picture.Height == 0) {
        return {};
    }
    EitherPolarity(picture, 1, options, state);
    if (state.Symbols.empty() && std::min(picture.Width, picture.Height) >= kSmallestHalvedSide) {
        const Driver::TGreyBuffer half = Driver::HalfSize(picture);
        EitherPolarity(half.View(), 2, options, state);
    }
    if (state.Symbols.empty()) {
        EitherPolarity(picture, 1, options, state, TNeighbourhood::Narrow);
    }
    std::stable_sort(state.Symbols.begin(), state.Symbols.end(), [](const TDecodedSymbol& a, const TDecodedSymbol& b) {
        return a.Corners[0].Y != b.Corners[0].Y ? a.Corners[0].Y < b.Corners[0].Y : a.Corners[0].X < b.Corners[0].X;
    });
    return std::move(state.Symbols);
}

std::vector<TDecodedSymbol> DecodeRaster(const Raster::TRaster& picture, const TDecodeOptions& options) {
    const Driver::TGreyBuffer grey = Driver::GreyOfRaster(picture);
    return DecodeGrey(grey.View(), options);
}

std::vector<TDecodedSymbol> DecodeStream(Streams::TStream& stream, const TDecodeOptions& options) {
    Raster::TRaster raster;
    raster.LoadFromStream(stream);
    return DecodeRaster(raster, options);
}

} // namespace Varno::Common::QRDecoder
