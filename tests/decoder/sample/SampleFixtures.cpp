/*
 * Turns a drawn grey picture into the sampler's dark/light image at a fixed cut: 127 becomes 1,
 * 128 becomes 0.
 */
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

} // namespace Testing
