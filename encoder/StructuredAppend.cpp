/*
 * Divides a text over several symbols and produces the codewords of one of them.
 * PlanStructuredAppend settles the mode, the data, the parity, the number of parts and then the
 * shared version and level; AssembleAppendPart makes that plan afresh on each call and writes the
 * one part asked for. The calls for the parts of a message must therefore pass the same text,
 * encoding and options apart from AppendIndex, or the symbols will not belong together.
 */
#include "encoder/StructuredAppend.h"

#include <string>

#include "encoder/CodewordWriter.h"
#include "encoder/Fnc1.h"
#include "encoder/ModeChoice.h"
#include "encoder/QRCodeError.h"
#include "encoder/Segment.h"
#include "encoder/VersionChoice.h"
#include "encoder/VersionTable.h"
#include "foundation/core/Raise.h"

namespace Varno::Common::QRCode::Fast {
namespace {

// Mode indicator, position, number of symbols less one, and parity, as AssembleAppendPart writes
// them: 20 bits.
constexpr int32_t kHeaderBits = 4 + 4 + 4 + 8;

const char* Unit(TMode mode) noexcept {
    return mode == qmNumeric ? "digits" : mode == qmAlphanumeric ? "characters" : "bytes";
}

// Works from the length alone, so a text too long to convert can still be priced. 7 digits take 10
// * 2 + 4 = 24 bits, 5 alphanumeric characters 11 * 2 + 6 = 28.
int64_t DataBits(TMode mode, int64_t length) noexcept {
    if (mode == qmNumeric) return 10 * (length / 3) + (length % 3 == 2 ? 7 : length % 3 == 1 ? 4 : 0);
    if (mode == qmAlphanumeric) return 11 * (length / 2) + 6 * (length % 2);
    return 8 * length;
}

// The segment of part index: its data bits and, in byte mode, its bytes.
TSegment PartSegment(const TAppendPlan& plan, int32_t index) {
    const int64_t start = plan.PartStart(index);
    // PartStart also accepts index + 1 == Count, where it gives the whole length. 10 units over 4
    // parts start at 0, 3, 6 and 8 and end at 10, so the lengths are 3, 3, 2, 2.
    const int64_t length = plan.PartStart(index + 1) - start;
    TSegment s;
    s.Mode = plan.Mode;
    s.Count = length;
    s.DataBits = DataBits(plan.Mode, length);
    // The cut falls between bytes, not characters, so a multi-byte UTF-8 character may be spread
    // over two symbols.
    if (plan.Mode == qmByte) s.Bytes = plan.Bytes.substr(static_cast<size_t>(start), static_cast<size_t>(length));
    return s;
}

// The bits a symbol of each version group needs for the longest part (the first).
void PartBits(const TAppendPlan& plan, int64_t bits[3]) {
    // The leftover units go to the first parts, so no part is longer than part 0, and a version
    // that holds it holds the others. plan.Count must be set by now, because PartStart divides by
    // it.
    const int64_t data = PartSegment(plan, 0).DataBits;
    for (int32_t g = 0; g < 3; ++g)
        bits[g] = kHeaderBits + 4 + CountFieldWidth(plan.Mode, FirstVersionOfGroup(g)) + data;
}

int64_t RoomBits(int32_t version, int32_t level) noexcept {
    return 8 * static_cast<int64_t>(Detail::BlockLayout(version, level).DataCodewords);
}

} // namespace

TAppendPlan PlanStructuredAppend(std::u16string_view text, TQRCodeEncoding encoding, const TSymbolOptions& options) {
    if (options.OptimalSegments || options.Eci)
        Raise(EQRCodeError("Structured append writes one segment per symbol: it does not combine with optimal "
                           "segments or the ECI header."));
    if (options.Fnc1 != kFnc1None)
        Raise(EQRCodeError("Structured append writes one segment per symbol: it does not combine with FNC1."));
    TAppendPlan plan;
    plan.Mode = ChooseMode(text, encoding);
    const int64_t most = kMaxAppendCount * LargestCount(plan.Mode, options.Level);
    const TSegment whole = MakeSegment(text, plan.Mode, encoding, most);
    const std::string level(1, LevelLetter(options.Level));
    const int32_t version = options.FixedVersion > 0 ? options.FixedVersion : 40;
    // Callers rely on this not returning. The count in the message is that of the whole text,
    // while the bits are those of the largest part.
    const auto tooLong = [&](const std::string& symbols, int64_t needs) {
        Raise(EQRCodeError("The text does not fit " + symbols + " of version " + std::to_string(version) +
                           " at level " + level + ": " + std::to_string(whole.Count) + " " + Unit(plan.Mode) + " in " +
                           (plan.Mode == qmByte      ? "byte"
                            : plan.Mode == qmNumeric ? "numeric"
                                                     : "alphanumeric") +
                           " mode; the largest part needs " + std::to_string(needs) +
                           " bits of data, the version holds " + std::to_string(RoomBits(version, options.Level)) +
                           "."));
    };
    // Must precede the use of whole.Bytes, which a text beyond the limit leaves unconverted. The
    // quotient is rounded up to get the longest part: 33 units over 16 symbols give 48 / 16 = 3.
    if (whole.Count > most) // too long to convert: the longest part's bits from the count alone
        tooLong(std::to_string(kMaxAppendCount) + " symbols",
                kHeaderBits + 4 + CountFieldWidth(plan.Mode, version) +
                    DataBits(plan.Mode, (whole.Count + kMaxAppendCount - 1) / kMaxAppendCount));
    if (plan.Mode == qmByte) {
        plan.Bytes = whole.Bytes;
    } else {
        plan.Characters.reserve(static_cast<size_t>(whole.Count));
        for (char16_t c : text)
            if (Carries(c, plan.Mode, encoding)) plan.Characters.push_back(c);
    }
    // One of the two strings is empty, so a single loop contributes. Parity covers the whole
    // message and is the same in each symbol: the digits 1 and 2 give 0x31 ^ 0x32 = 0x03.
    for (char c : plan.Bytes) plan.Parity ^= static_cast<uint8_t>(c);
    for (char16_t c : plan.Characters) plan.Parity ^= static_cast<uint8_t>(c);

    int64_t bits[3];
    // Without this test an empty text would pass the search below as one part with no data.
    if (plan.Length() == 0) Raise(EQRCodeError(kNothingToDivide));
    if (options.AppendCount == 0) { // the fewest symbols that hold the text at the version
        // plan.Count is itself the loop variable because PartBits reads it through PartStart. A
        // text that fits one symbol stops at 1 and still gets the structured append header.
        for (plan.Count = 1; plan.Count <= kMaxAppendCount; ++plan.Count) {
            PartBits(plan, bits);
            if (bits[VersionGroup(version)] <= RoomBits(version, options.Level)) break;
        }
        if (plan.Count > kMaxAppendCount) {
            // The loop ran one past the limit; the count is set back so that the message prices
            // the largest division allowed.
            plan.Count = kMaxAppendCount;
            PartBits(plan, bits);
            tooLong(std::to_string(kMaxAppendCount) + " symbols", bits[VersionGroup(version)]);
        }
    } else {
        plan.Count = options.AppendCount;
        // Equality is allowed and gives each symbol one unit.
        if (plan.Length() < plan.Count)
            Raise(EQRCodeError("The text is too short to be divided into " + std::to_string(plan.Count) +
                               " symbols: it has " + std::to_string(plan.Length()) + " " + Unit(plan.Mode) + "."));
        PartBits(plan, bits);
        if (bits[VersionGroup(version)] > RoomBits(version, options.Level))
            tooLong(std::to_string(plan.Count) + " symbols", bits[VersionGroup(version)]);
    }
    // bits holds the costs for the final Count on either path, since the search loop breaks right
    // after filling it.
    const TVersionAndLevel chosen = ChooseVersionAndLevel(bits, options);
    plan.Version = chosen.Version;
    plan.Level = chosen.Level;
    return plan;
}

void AssembleAppendPart(std::u16string_view text, TQRCodeEncoding encoding, const TSymbolOptions& options,
                        TCodewordStream& out, TSymbolInfo& info) {
    const TAppendPlan plan = PlanStructuredAppend(text, encoding, options);
    const int32_t index = options.AppendIndex;
    if (index < 0 || index >= plan.Count)
        Raise(EQRCodeError("The text is divided over " + std::to_string(plan.Count) + " symbols: there is no part " +
                           std::to_string(index) + " (parts count from 0)."));
    const TSegment segment = PartSegment(plan, index);
    StartStream(plan.Version, plan.Level, out);
    out.Mode = plan.Mode;
    TCodewordWriter writer(out.Data);
    writer.Put(static_cast<uint32_t>(ModeIndicator(qmStructuredAppend)), 4);
    writer.Put(static_cast<uint32_t>(index), 4);
    // Stored less one so that 16 symbols fit the 4 bits as 15.
    writer.Put(static_cast<uint32_t>(plan.Count - 1), 4);
    writer.Put(plan.Parity, 8);
    writer.Put(static_cast<uint32_t>(ModeIndicator(plan.Mode)), 4);
    writer.Put(static_cast<uint32_t>(segment.Count), CountFieldWidth(plan.Mode, plan.Version));
    const int64_t start = plan.PartStart(index);
    // In byte mode Characters is empty and substr would throw for a start beyond its end, so an
    // empty view is taken and the data travels in segment.Bytes. The view points into plan, which
    // outlives the write.
    const std::u16string_view characters = std::u16string_view(plan.Characters)
                                               .substr(static_cast<size_t>(plan.Mode == qmByte ? 0 : start),
                                                       static_cast<size_t>(plan.Mode == qmByte ? 0 : segment.Count));
    WriteData(characters, segment, writer);
    FinishStream(writer, Detail::BlockLayout(plan.Version, plan.Level).NumBlocks, out);
    info.Version = plan.Version;
    info.Level = plan.Level;
    info.Modes = ModeBit(plan.Mode);
    info.Segments = 1;
    // Tells a caller that left AppendCount at 0 how many parts there are to ask for.
    info.AppendCount = plan.Count;
}

} // namespace Varno::Common::QRCode::Fast
