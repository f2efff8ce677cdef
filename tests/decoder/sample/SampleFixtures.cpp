#include "SampleFixtures.h"

namespace Testing {

using namespace Varno::Common::QRDecoder;

TBinaryImage Threshold(const TGreyPicture& picture) {
    TBinaryImage image;
    image.Width = picture.Width;
    image.Height = picture.Height;
    image.Dark.resize(picture.Pixels.size());
    for (size_t i = 0; i < picture.Pixels.size(); ++i) {
        image.Dark[i] = picture.Pixels[i] < 128 ? 1 : 0;
    }
    return image;
}

TFinderTriple TrueTriple(int32_t side, const TPlacement& placement) {
    const TTrueFinders centres = FinderCentres(side, placement);
    const double far = side - 3.5;
    TFinderTriple triple;
    triple.TopLeft = {centres.TopLeft, static_cast<float>(ModuleSizeAt(placement, 3.5, 3.5))};
    triple.TopRight = {centres.TopRight, static_cast<float>(ModuleSizeAt(placement, far, 3.5))};
    triple.BottomLeft = {centres.BottomLeft, static_cast<float>(ModuleSizeAt(placement, 3.5, far))};
    return triple;
}

} // namespace Testing
