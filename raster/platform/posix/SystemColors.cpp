// Without a desktop colour scheme to ask, the system colours are those of a
// default Windows 10 desktop, so pictures come out alike on both targets.

#include "raster/platform/SystemColors.h"

#include <array>

namespace Varno::Common::Raster::Platform {

namespace {

constexpr int32_t Rgb(int r, int g, int b) { return r | g << 8 | b << 16; }

constexpr std::array<int32_t, 31> kSystemColors = {
    Rgb(200, 200, 200), //  0 COLOR_SCROLLBAR
    Rgb(0, 0, 0),       //  1 COLOR_BACKGROUND (desktop)
    Rgb(153, 180, 209), //  2 COLOR_ACTIVECAPTION
    Rgb(191, 205, 219), //  3 COLOR_INACTIVECAPTION
    Rgb(240, 240, 240), //  4 COLOR_MENU
    Rgb(255, 255, 255), //  5 COLOR_WINDOW
    Rgb(100, 100, 100), //  6 COLOR_WINDOWFRAME
    Rgb(0, 0, 0),       //  7 COLOR_MENUTEXT
    Rgb(0, 0, 0),       //  8 COLOR_WINDOWTEXT
    Rgb(0, 0, 0),       //  9 COLOR_CAPTIONTEXT
    Rgb(180, 180, 180), // 10 COLOR_ACTIVEBORDER
    Rgb(244, 247, 252), // 11 COLOR_INACTIVEBORDER
    Rgb(171, 171, 171), // 12 COLOR_APPWORKSPACE
    Rgb(0, 120, 215),   // 13 COLOR_HIGHLIGHT
    Rgb(255, 255, 255), // 14 COLOR_HIGHLIGHTTEXT
    Rgb(240, 240, 240), // 15 COLOR_BTNFACE
    Rgb(160, 160, 160), // 16 COLOR_BTNSHADOW
    Rgb(109, 109, 109), // 17 COLOR_GRAYTEXT
    Rgb(0, 0, 0),       // 18 COLOR_BTNTEXT
    Rgb(0, 0, 0),       // 19 COLOR_INACTIVECAPTIONTEXT
    Rgb(255, 255, 255), // 20 COLOR_BTNHIGHLIGHT
    Rgb(105, 105, 105), // 21 COLOR_3DDKSHADOW
    Rgb(227, 227, 227), // 22 COLOR_3DLIGHT
    Rgb(0, 0, 0),       // 23 COLOR_INFOTEXT
    Rgb(255, 255, 225), // 24 COLOR_INFOBK
    Rgb(0, 0, 0),       // 25 (no colour of its own)
    Rgb(0, 102, 204),   // 26 COLOR_HOTLIGHT
    Rgb(185, 209, 234), // 27 COLOR_GRADIENTACTIVECAPTION
    Rgb(215, 228, 242), // 28 COLOR_GRADIENTINACTIVECAPTION
    Rgb(0, 120, 215),   // 29 COLOR_MENUHILIGHT
    Rgb(240, 240, 240), // 30 COLOR_MENUBAR
};

} // namespace

int32_t SystemColor(uint32_t index) noexcept { return index < kSystemColors.size() ? kSystemColors[index] : 0; }

} // namespace Varno::Common::Raster::Platform
