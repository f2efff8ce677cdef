// Micro QR codewords: the version and level that hold the one segment, its
// header (a mode indicator of 0 .. 3 bits, the version's count field), the
// terminator and padding up to a final 4-bit codeword in M1 and M3, and the
// error-correction codewords of the single block.

#include <string>

#include "encoder/CodewordWriter.h"
#include "encoder/Fnc1.h"
#include "encoder/MicroQR.h"
#include "encoder/QRCodeError.h"
#include "encoder/ReedSolomonTables.h"
#include "encoder/Segment.h"
#include "foundation/core/Raise.h"

namespace Varno::Common::QRCode::Fast {
namespace {

// By version M1 .. M4 and level L, M, Q: data bits (ISO/IEC 18004 Table 7) and
// error-correction codewords (Table 9), the Micro QR rows.
constexpr int32_t kDataBits[kMicroVersions][3] = {{20, 0, 0}, {40, 32, 0}, {84, 68, 0}, {128, 112, 80}};
constexpr int32_t kErrorCodewords[kMicroVersions][3] = {{2, 0, 0}, {5, 6, 0}, {6, 8, 0}, {8, 10, 14}};
constexpr int32_t kMostCodewords = 24; // M4

std::string Designation(int32_t version, int32_t level) {
    const char name[] = {'M', static_cast<char>('0' + version), '-', LevelLetter(level), '\0'};
    return std::string(name, version == 1 ? 2 : 4);
}

// The mode indicators of Micro QR (ISO/IEC 18004 Table 2), written in 0 .. 3 bits.
int32_t ModeIndicatorValue(TMode mode) noexcept {
    return mode == qmNumeric ? 0 : mode == qmAlphanumeric ? 1 : mode == qmByte ? 2 : 3;
}

int32_t ModeBit(TMode mode) noexcept {
    return mode == qmNumeric ? kModeBitNumeric : mode == qmAlphanumeric ? kModeBitAlphanumeric : kModeBitByte;
}

const char* ModeName(TMode mode) noexcept {
    return mode == qmNumeric ? "numeric" : mode == qmAlphanumeric ? "alphanumeric" : "byte";
}

// The bits of header and data in the version, or -1 when the version lacks the mode or the count.
int64_t SegmentBits(const TSegment& s, int32_t version) noexcept {
    const int32_t countWidth = MicroCountFieldWidth(s.Mode, version);
    if (countWidth == 0 || s.Count >= (int64_t{1} << countWidth)) return -1;
    return MicroModeIndicatorWidth(version) + countWidth + s.DataBits;
}

bool Fits(const TSegment& s, int32_t version, int32_t level) noexcept {
    const int64_t bits = SegmentBits(s, version);
    return MicroHasLevel(version, level) && bits >= 0 && bits <= MicroDataBits(version, level);
}

// Why no version from first to last holds the segment at the level.
std::string WhyNoneFits(const TSegment& s, int32_t first, int32_t last, int32_t level) {
    const std::string where =
        first == last ? "Micro QR " + Designation(last, level) : std::string("any Micro QR symbol");
    const std::string head = "The text does not fit " + where + " at level " + LevelLetter(level) + ": ";
    if (!MicroHasLevel(last, level))
        return head + "M" + std::to_string(last) + " has no level " + LevelLetter(level) + ".";
    if (MicroCountFieldWidth(s.Mode, last) == 0)
        return head + "M" + std::to_string(last) + " has no " + ModeName(s.Mode) + " mode.";
    const int64_t countWidth = MicroCountFieldWidth(s.Mode, last);
    return head + "it needs " + std::to_string(MicroModeIndicatorWidth(last) + countWidth + s.DataBits) +
           " bits of data, " + Designation(last, level) + " holds " + std::to_string(MicroDataBits(last, level)) + ".";
}

void WriteCodewords(std::u16string_view text, const TSegment& s, int32_t version, int32_t level, uint8_t* codewords) {
    const int32_t dataBits = MicroDataBits(version, level);
    const int32_t dataCodewords = (dataBits + 7) / 8;
    TCodewordWriter w(codewords);
    w.Put(static_cast<uint32_t>(ModeIndicatorValue(s.Mode)), MicroModeIndicatorWidth(version));
    w.Put(static_cast<uint32_t>(s.Count), MicroCountFieldWidth(s.Mode, version));
    WriteData(text, s, w);
    const int64_t room = dataBits - w.Size();
    w.Skip(static_cast<int32_t>(std::min<int64_t>(room, 2 * version + 1))); // the terminator, cut at the capacity
    w.Flush();
    // Pad codewords fill the whole codewords; a final 4-bit one stays 0000.
    for (int32_t i = static_cast<int32_t>(w.Size() / 8), pad = 0; i < dataBits / 8; ++i, ++pad)
        codewords[i] = pad % 2 == 0 ? 0xEC : 0x11;
    ComputeErrorCorrection(codewords, dataCodewords, MicroErrorCodewords(version, level), codewords + dataCodewords);
}

} // namespace

int32_t MicroDataBits(int32_t version, int32_t level) noexcept { return kDataBits[version - 1][level]; }
int32_t MicroErrorCodewords(int32_t version, int32_t level) noexcept { return kErrorCodewords[version - 1][level]; }

int32_t MicroCountFieldWidth(TMode mode, int32_t version) noexcept {
    // M1 .. M4 (ISO/IEC 18004 Table 3); 0 where the version lacks the mode.
    static constexpr int32_t numeric[] = {3, 4, 5, 6}, alphanumeric[] = {0, 3, 4, 5}, byte[] = {0, 0, 4, 5},
                             kanji[] = {0, 0, 3, 4};
    const int32_t i = version - 1;
    switch (mode) {
    case qmNumeric: return numeric[i];
    case qmAlphanumeric: return alphanumeric[i];
    case qmByte: return byte[i];
    case qmKanji: return kanji[i];
    default: return 0;
    }
}

int32_t MicroSymbolNumber(int32_t version, int32_t level) noexcept {
    return version == 1 ? 0 : 2 * version - 3 + level;
}

bool EncodeMicroRows(std::u16string_view text, TQRCodeEncoding encoding, const TSymbolOptions& options, TBitGrid& rows,
                     int32_t& side, TSymbolInfo& info) {
    const bool required = options.Micro == kMicroOn;
    const auto refuse = [required](const std::string& why) {
        if (required) Raise(EQRCodeError(why));
        return false;
    };
    if (options.Level > kLevelQ) return refuse("Micro QR has no level H: its levels are L, M and Q.");
    if (options.Fnc1 != kFnc1None) return refuse("Micro QR symbols carry no FNC1: GS1 data needs a QR code symbol.");
    if (options.AppendCount != kNoAppend)
        return refuse("Micro QR symbols carry no structured-append header: a text divided over symbols needs QR "
                      "code symbols.");
    if (options.Mask >= kMicroMasks) return refuse("Micro QR has masks 0 .. 3 only.");
    const int32_t first = options.FixedVersion > 0 ? options.FixedVersion : options.MinVersion;
    const int32_t last = options.FixedVersion > 0 ? options.FixedVersion : kMicroVersions;
    if (first > kMicroVersions) return refuse("Micro QR has versions M1 .. M4 (1 .. 4) only.");
    TQRCodeEncoding kept = encoding;
    const TMode mode = ChooseMode(text, kept);
    if (options.Eci && mode == qmByte && kept != qrISO88591)
        return refuse("Micro QR symbols carry no ECI header: UTF-8 text needs a QR code or the ECI setting off.");
    const TSegment s = MakeSegment(text, mode, kept, kMostCodewords);
    int32_t version = first;
    while (version <= last && !Fits(s, version, options.Level)) ++version;
    if (version > last) return refuse(WhyNoneFits(s, first, last, options.Level));
    int32_t level = options.Level;
    while (options.BoostLevel && Fits(s, version, level + 1)) ++level;

    uint8_t codewords[kMostCodewords + 1] = {}; // one more for the writer's flush of a 4-bit codeword
    WriteCodewords(text, s, version, level, codewords);
    info = TSymbolInfo();
    info.Version = version;
    info.Level = level;
    info.Mask = BuildMicroRows(codewords, version, level, options.Mask, rows);
    info.Modes = ModeBit(mode);
    info.Segments = 1;
    info.Micro = true;
    side = MicroSide(version);
    return true;
}

} // namespace Varno::Common::QRCode::Fast
