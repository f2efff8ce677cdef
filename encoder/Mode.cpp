#include "encoder/Mode.h"

namespace Varno::Common::QRCode {
namespace {

struct TModeRow {
    int32_t Indicator;
    int32_t Width[3]; // versions 1-9, 10-26, 27-40
};

// Indexed by TMode: the mode indicators of ISO/IEC 18004:2015 Table 2 and the
// character count indicator widths of Table 3. Hanzi (1101, widths as Kanji)
// is not in ISO/IEC 18004; it comes from the Chinese standard GB/T 18284.
constexpr TModeRow ModeTable[10] = {
    {0x0, {0, 0, 0}}, {0x1, {10, 12, 14}}, {0x2, {9, 11, 13}}, {0x3, {0, 0, 0}}, {0x4, {8, 16, 16}},
    {0x7, {0, 0, 0}}, {0x8, {8, 10, 12}},  {0x5, {0, 0, 0}},   {0x9, {0, 0, 0}}, {0xD, {8, 10, 12}},
};

} // namespace

int32_t ModeIndicator(TMode mode) noexcept { return mode <= qmHanzi ? ModeTable[mode].Indicator : 0; }

int32_t CountFieldWidth(TMode mode, int32_t versionNumber) noexcept {
    if (mode > qmHanzi) return 0;
    const int32_t range = versionNumber <= 9 ? 0 : versionNumber <= 26 ? 1 : 2;
    return ModeTable[mode].Width[range];
}

} // namespace Varno::Common::QRCode
