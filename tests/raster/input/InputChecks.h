#pragma once
// Comparisons of a loaded raster with the picture it came from.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "InputFixtures.h"
#include "RasterFixtures.h"

namespace Testing {

// Every pixel of pane equals the picture's (or, with tolerance, each byte is
// within it and the mean difference within meanTolerance).
inline void ExpectPaneIs(const Varno::Common::Raster::TRaster& raster, Varno::Common::Raster::TRasterPane pane,
                         const TPicture& picture, int tolerance = 0, double meanTolerance = 0,
                         const std::string& what = "") {
    ASSERT_EQ(raster.GetWidth(), picture.Width) << what;
    ASSERT_EQ(raster.GetHeight(), picture.Height) << what;
    ASSERT_NE(raster.GetPane(pane), nullptr) << what;
    int worst = 0;
    double total = 0;
    for (int32_t y = 0; y < picture.Height; ++y)
        for (int32_t x = 0; x < picture.Width; ++x) {
            const uint8_t* got = raster.PaneRow(pane, y) + 3 * x;
            const uint8_t* want = picture.At(x, y);
            for (int c = 0; c < 3; ++c) {
                const int d = std::abs(int(got[c]) - int(want[c]));
                worst = std::max(worst, d);
                total += d;
                if (tolerance == 0 && d != 0) {
                    ADD_FAILURE() << what << ": pixel " << x << "," << y << " channel " << c << " is " << int(got[c])
                                  << ", expected " << int(want[c]);
                    return;
                }
            }
        }
    EXPECT_LE(worst, tolerance) << what;
    EXPECT_LE(total / (3.0 * picture.Width * picture.Height), meanTolerance + (tolerance == 0 ? 0 : 0)) << what;
}

// The picture's alpha plane as a grey picture (what rpAlpha should hold).
inline TPicture AlphaAsGrey(const TPicture& picture) {
    TPicture grey{picture.Width, picture.Height, TBytes(picture.Bgr.size()), {}};
    for (size_t i = 0; i < picture.Alpha.size(); ++i)
        grey.Bgr[3 * i] = grey.Bgr[3 * i + 1] = grey.Bgr[3 * i + 2] = picture.Alpha[i];
    return grey;
}

} // namespace Testing
