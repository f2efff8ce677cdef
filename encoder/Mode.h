#pragma once
// The data modes of a segment, with their 4-bit mode indicators and the
// width of the character-count field by version range (1-9, 10-26, 27-40).
// The encoder selects numeric, alphanumeric and byte mode only.

#include <cstdint>

namespace Varno::Common::QRCode {

enum TMode : uint8_t {
    qmTerminator = 0,
    qmNumeric = 1,
    qmAlphanumeric = 2,
    qmStructuredAppend = 3,
    qmByte = 4,
    qmECI = 5,
    qmKanji = 6,
    qmFNC1FirstPosition = 7,
    qmFNC1SecondPosition = 8,
    qmHanzi = 9,
};

int32_t ModeIndicator(TMode mode) noexcept;
// The count field's width for a version number 1 .. 40.
int32_t CountFieldWidth(TMode mode, int32_t versionNumber) noexcept;

// The version ranges of the count-field widths: 0 for versions 1-9, 1 for 10-26, 2 for 27-40.
constexpr int32_t VersionGroup(int32_t versionNumber) noexcept {
    return versionNumber <= 9 ? 0 : versionNumber <= 26 ? 1 : 2;
}
constexpr int32_t FirstVersionOfGroup(int32_t group) noexcept { return group == 0 ? 1 : group == 1 ? 10 : 27; }

} // namespace Varno::Common::QRCode
