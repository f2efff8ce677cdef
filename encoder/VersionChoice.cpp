/*
 * Picks the version and level for a stream by comparing its bit count with the data codewords in
 * the version table. ChooseVersion serves a single segment and works out the header size itself;
 * ChooseVersionAndLevel takes ready bit counts per version group and follows the options. Both
 * raise EQRCodeError when nothing fits, and neither keeps state.
 */
#include "encoder/VersionChoice.h"

#include <string>

#include "encoder/QRCodeError.h"
#include "encoder/VersionTable.h"
#include "foundation/core/Raise.h"

namespace Varno::Common::QRCode::Fast {
namespace {

// Smallest version whose data capacity holds the bits; 0 when none does.
int32_t SmallestVersion(int64_t bits, int32_t levelOrdinal) noexcept {
    // Rounds up to whole codewords: 152 bits need 19, 153 need 20.
    const int64_t bytes = (bits + 7) / 8;
    for (int32_t v = 1; v <= 40; ++v)
        if (Detail::BlockLayout(v, levelOrdinal).DataCodewords >= bytes) return v;
    return 0;
}

[[noreturn]] void RaiseTooLong(const TSegment& s, int32_t levelOrdinal) {
    const char* unit = s.Mode == qmNumeric ? "digits" : s.Mode == qmAlphanumeric ? "characters" : "bytes";
    const char* mode = s.Mode == qmNumeric ? "numeric" : s.Mode == qmAlphanumeric ? "alphanumeric" : "byte";
    // The system's own level L goes unnamed, as it always has.
    const std::string level = levelOrdinal == kLevelL ? "" : std::string(" at level ") + LevelLetter(levelOrdinal);
    Raise(EQRCodeError("The text does not fit any QR code version" + level + ": " + std::to_string(s.Count) + " " +
                       unit + " in " + mode + " mode, at most " + std::to_string(LargestCount(s.Mode, levelOrdinal)) +
                       " fit."));
}

} // namespace

int64_t LargestCount(TMode mode, int32_t levelOrdinal) noexcept {
    const int64_t room =
        8 * static_cast<int64_t>(Detail::BlockLayout(40, levelOrdinal).DataCodewords) - 4 - CountFieldWidth(mode, 40);
    // Three digits take 10 bits, two take 7 and one takes 4, so 27 bits of room hold 6 + 2 = 8
    // digits. In the alphanumeric case below, two characters take 11 bits and one takes 6.
    if (mode == qmNumeric) return 3 * (room / 10) + (room % 10 >= 7 ? 2 : room % 10 >= 4 ? 1 : 0);
    if (mode == qmAlphanumeric) return 2 * (room / 11) + (room % 11 >= 6 ? 1 : 0);
    return room / 8;
}

int32_t BoostedLevel(int32_t version, int64_t bits, int32_t level) noexcept {
    // Tries the highest level first, so the first fit is the answer; the given level is returned
    // unchecked when no higher one fits.
    for (int32_t higher = kLevelH; higher > level; --higher)
        if (8 * static_cast<int64_t>(Detail::BlockLayout(version, higher).DataCodewords) >= bits) return higher;
    return level;
}

TVersionAndLevel ChooseVersionAndLevel(const int64_t bits[3], const TSymbolOptions& options) {
    const int32_t level = options.Level;
    const auto holds = [&](int32_t v) {
        return 8 * static_cast<int64_t>(Detail::BlockLayout(v, level).DataCodewords) >= bits[VersionGroup(v)];
    };
    const auto needs = [&](int32_t v) { return std::to_string(bits[VersionGroup(v)]); };
    const auto room = [&](int32_t v) { return std::to_string(8 * Detail::BlockLayout(v, level).DataCodewords); };
    const std::string levelName(1, LevelLetter(level));
    int32_t version = 0;
    if (options.FixedVersion > 0) {
        version = options.FixedVersion;
        if (!holds(version))
            Raise(EQRCodeError("The text does not fit version " + std::to_string(version) + " at level " + levelName +
                               ": it needs " + needs(version) + " bits of data, the version holds " + room(version) +
                               "."));
    } else {
        // A minimum below 1 counts as 1; one above 40 skips the loop and ends in the error below.
        for (int32_t v = options.MinVersion < 1 ? 1 : options.MinVersion; v <= 40 && version == 0; ++v)
            if (holds(v)) version = v;
        if (version == 0)
            Raise(EQRCodeError("The text does not fit any QR code version at level " + levelName + ": it needs " +
                               needs(40) + " bits of data, version 40 holds " + room(40) + "."));
    }
    // The boost uses the need of the chosen version's group and leaves the version as it is.
    const int64_t used = bits[VersionGroup(version)];
    return {version, options.BoostLevel ? BoostedLevel(version, used, level) : level};
}

int32_t ChooseVersion(const TSegment& segment, int32_t ordinal) {
    // The first pass assumes version 1's count field, the narrowest, so its result can only be too
    // small. The second uses the width at that result: a byte segment landing on version 10 has a
    // 16-bit field instead of 8, and the extra byte may push it to 11.
    const int32_t provisional = SmallestVersion(4 + CountFieldWidth(segment.Mode, 1) + segment.DataBits, ordinal);
    if (provisional == 0) RaiseTooLong(segment, ordinal);
    const int32_t version = SmallestVersion(4 + CountFieldWidth(segment.Mode, provisional) + segment.DataBits, ordinal);
    if (version == 0) RaiseTooLong(segment, ordinal);
    return version;
}

} // namespace Varno::Common::QRCode::Fast
