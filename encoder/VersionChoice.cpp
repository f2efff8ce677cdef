#include "encoder/VersionChoice.h"

#include <string>

#include "encoder/QRCodeError.h"
#include "encoder/VersionTable.h"
#include "foundation/core/Raise.h"

namespace Varno::Common::QRCode::Fast {
namespace {

// Smallest version whose data capacity holds the bits; 0 when none does.
int32_t SmallestVersion(int64_t bits, int32_t levelOrdinal) noexcept {
    const int64_t bytes = (bits + 7) / 8;
    for (int32_t v = 1; v <= 40; ++v)
        if (Detail::BlockLayout(v, levelOrdinal).DataCodewords >= bytes) return v;
    return 0;
}

[[noreturn]] void RaiseTooLong(const TSegment& s, int32_t levelOrdinal) {
    const char* unit = s.Mode == qmNumeric ? "digits" : s.Mode == qmAlphanumeric ? "characters" : "bytes";
    const char* mode = s.Mode == qmNumeric ? "numeric" : s.Mode == qmAlphanumeric ? "alphanumeric" : "byte";
    Raise(EQRCodeError("The text does not fit any QR code version: " + std::to_string(s.Count) + " " + unit + " in " +
                       mode + " mode, at most " + std::to_string(LargestCount(s.Mode, levelOrdinal)) + " fit."));
}

} // namespace

int64_t LargestCount(TMode mode, int32_t levelOrdinal) noexcept {
    const int64_t room =
        8 * static_cast<int64_t>(Detail::BlockLayout(40, levelOrdinal).DataCodewords) - 4 - CountFieldWidth(mode, 40);
    if (mode == qmNumeric) return 3 * (room / 10) + (room % 10 >= 7 ? 2 : room % 10 >= 4 ? 1 : 0);
    if (mode == qmAlphanumeric) return 2 * (room / 11) + (room % 11 >= 6 ? 1 : 0);
    return room / 8;
}

int32_t ChooseVersion(const TSegment& segment, int32_t ordinal) {
    const int32_t provisional = SmallestVersion(4 + CountFieldWidth(segment.Mode, 1) + segment.DataBits, ordinal);
    if (provisional == 0) RaiseTooLong(segment, ordinal);
    const int32_t version = SmallestVersion(4 + CountFieldWidth(segment.Mode, provisional) + segment.DataBits, ordinal);
    if (version == 0) RaiseTooLong(segment, ordinal);
    return version;
}

} // namespace Varno::Common::QRCode::Fast
