// The opacity a raster derives for itself when no transparent colour is
// assigned: every pixel opaque, black ones included (a QR picture is all
// black and white, and black is also what an unassigned colour reads as 0).

#include <gtest/gtest.h>

#include <functional>

#include "RasterFixtures.h"
#include "raster/Raster.h"

using namespace Varno::Common::Raster;
using Testing::PixelAt;
using Testing::SetPixel;
using Testing::TBgr;

namespace {

constexpr TColor kDefaultMarker = 0x1FFFFFFF; // clears an assignment

// A 5 x 3 picture of black and white modules, the bottom-left pixel black.
void PaintModules(TRaster& raster) {
    raster.SetSize(5, 3, false);
    raster.LockPane(rpRGB);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            const uint8_t v = (x + y) % 2 == 0 ? 0 : 255;
            SetPixel(raster, rpRGB, x, y, {v, v, v});
        }
}

} // namespace

TEST(OpacityWithoutTransparentColour, EveryPixelIsOpaqueWhicheverWayTheOpacityIsMade) {
    struct TAssignment {
        const char* Name;
        std::function<void(TRaster&)> Apply;
        uint8_t BlackOpacity; // white is opaque in every case
    } assignments[] = {
        {"never assigned", [](TRaster&) {}, 255},
        {"assigned, then cleared by the default marker",
         [](TRaster& r) {
             r.SetTransparentColor(0);
             r.SetTransparentColor(kDefaultMarker);
         },
         255},
        {"black assigned", [](TRaster& r) { r.SetTransparentColor(0); }, 0},
    };
    struct TRoute {
        const char* Name;
        std::function<void(TRaster&)> Make;
    } routes[] = {
        {"LockPane(rpAlpha)", [](TRaster& r) { r.LockPane(rpAlpha); }},
        {"HasAlpha := true", [](TRaster& r) { r.SetHasAlpha(true); }},
        {"CreateAlphaBethaPanes", [](TRaster& r) { r.CreateAlphaBethaPanes(); }},
    };
    for (const TAssignment& a : assignments)
        for (const TRoute& route : routes) {
            SCOPED_TRACE(std::string(a.Name) + ", " + route.Name);
            TRaster raster;
            PaintModules(raster);
            a.Apply(raster);
            route.Make(raster);
            ASSERT_TRUE(raster.HasAlpha());
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 5; ++x) {
                    const bool black = (x + y) % 2 == 0;
                    const uint8_t opacity = black ? a.BlackOpacity : 255;
                    ASSERT_EQ(PixelAt(raster, rpAlpha, x, y), (TBgr{opacity, opacity, opacity})) << x << "," << y;
                }
        }
}

TEST(OpacityWithoutTransparentColour, TheComposedPictureIsThePictureItself) {
    // All opaque: what BMP output writes (rpAlphaBetha) equals the colour pane, over any background.
    for (TColor background : {TColor{0}, TColor{0x00336699}}) {
        TRaster raster;
        raster.SetDefaultColor(background);
        PaintModules(raster);
        raster.SetHasAlpha(true);
        ASSERT_EQ(raster.ReprestationPane(), rpAlphaBetha);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                ASSERT_EQ(PixelAt(raster, rpAlphaBetha, x, y), PixelAt(raster, rpRGB, x, y)) << x << "," << y;
    }
}
