// Codeword assembly: text to the final, interleaved codeword stream. The
// stages in order: mode choice (ModeChoice), the segment (Segment), version
// choice (VersionChoice), then here the header, padding, blocks with their
// Reed-Solomon codewords and the interleaving; the same bytes as TEncoder's
// steps (reference/) give, by code of its own. The options' path shares the
// padding and blocks and writes either the one segment (with an ECI header
// where asked) or the optimal segments of SegmentPlan.

#include "encoder/CodewordAssembly.h"

#include <cstring>

#include "encoder/CodewordWriter.h"
#include "encoder/ModeChoice.h"
#include "encoder/ReedSolomonTables.h"
#include "encoder/Segment.h"
#include "encoder/SegmentPlan.h"
#include "encoder/VersionChoice.h"
#include "encoder/VersionTable.h"

namespace Varno::Common::QRCode::Fast {

namespace {

// The stream's sizes for the version and level, its data codewords zeroed for the writer.
void StartStream(int32_t version, int32_t ordinal, TCodewordStream& out) noexcept {
    const Detail::TBlockLayout blocks = Detail::BlockLayout(version, ordinal);
    out.Version = version;
    out.NumDataBytes = blocks.DataCodewords;
    out.NumTotalBytes = blocks.TotalCodewords;
    std::memset(out.Data, 0, static_cast<size_t>(blocks.DataCodewords));
}

// After the segments: terminator, byte alignment, pad codewords, then the
// blocks (the shorter ones first) with their error correction, interleaved
// (which may build the Reed-Solomon tables on first use, and so raise).
void FinishStream(TCodewordWriter& writer, int32_t numBlocks, TCodewordStream& out) {
    const int32_t numData = out.NumDataBytes;
    const int32_t numTotal = out.NumTotalBytes;
    uint8_t* data = out.Data;
    const int64_t capacity = 8 * static_cast<int64_t>(numData);
    const int64_t terminator = capacity - writer.Size() < 4 ? capacity - writer.Size() : 4;
    writer.Skip(static_cast<int32_t>(terminator));
    writer.Flush();
    for (int32_t i = static_cast<int32_t>(writer.Size() / 8), k = 0; i < numData; ++i, ++k)
        data[i] = k % 2 == 0 ? 0xEC : 0x11;

    const int32_t group2 = numTotal % numBlocks;
    const int32_t group1 = numBlocks - group2;
    const int32_t data1 = numData / numBlocks;
    const int32_t ecBytes = numTotal / numBlocks - data1;
    uint8_t* stream = out.Stream;
    uint8_t ec[255];
    int32_t offset = 0;
    for (int32_t b = 0; b < numBlocks; ++b) {
        const int32_t d = b < group1 ? data1 : data1 + 1;
        for (int32_t k = 0; k < data1; ++k) stream[k * numBlocks + b] = data[offset + k];
        if (d > data1) stream[data1 * numBlocks + (b - group1)] = data[offset + data1];
        ComputeErrorCorrection(data + offset, d, ecBytes, ec);
        for (int32_t k = 0; k < ecBytes; ++k) stream[numData + k * numBlocks + b] = ec[k];
        offset += d;
    }
}

int32_t ModeBit(TMode mode) noexcept {
    switch (mode) {
    case qmNumeric: return kModeBitNumeric;
    case qmAlphanumeric: return kModeBitAlphanumeric;
    case qmKanji: return kModeBitKanji;
    default: return kModeBitByte;
    }
}

constexpr uint32_t kEciUtf8 = 26; // the ECI assignment of UTF-8

// One segment in the mode the encoding names, at any level, from any version on.
void AssembleSingle(std::u16string_view text, TQRCodeEncoding encoding, const TSymbolOptions& options,
                    TCodewordStream& out, TSymbolInfo& info) {
    const TMode mode = ChooseMode(text, encoding);
    const bool eci = options.Eci && mode == qmByte && (encoding == qrUTF8BOM || encoding == qrUTF8NoBOM);
    if (eci) encoding = qrUTF8NoBOM; // the header names UTF-8 instead of the BOM
    const TSegment segment = MakeSegment(text, mode, encoding, LargestCount(qmByte, options.Level));
    int64_t bits[3];
    for (int32_t g = 0; g < 3; ++g)
        bits[g] = (eci ? 12 : 0) + 4 + CountFieldWidth(mode, FirstVersionOfGroup(g)) + segment.DataBits;
    TVersionAndLevel chosen{};
    if (options.MinVersion <= 1 && options.FixedVersion == 0 && !eci) {
        chosen.Version = ChooseVersion(segment, options.Level); // the system's own two passes
        chosen.Level = options.BoostLevel
                           ? BoostedLevel(chosen.Version, bits[VersionGroup(chosen.Version)], options.Level)
                           : options.Level;
    } else {
        chosen = ChooseVersionAndLevel(bits, options);
    }
    StartStream(chosen.Version, chosen.Level, out);
    out.Mode = mode;
    TCodewordWriter writer(out.Data);
    if (eci) {
        writer.Put(static_cast<uint32_t>(ModeIndicator(qmECI)), 4);
        writer.Put(kEciUtf8, 8);
    }
    writer.Put(static_cast<uint32_t>(ModeIndicator(mode)), 4);
    writer.Put(static_cast<uint32_t>(segment.Count), CountFieldWidth(mode, chosen.Version));
    WriteData(text, segment, writer);
    FinishStream(writer, Detail::BlockLayout(chosen.Version, chosen.Level).NumBlocks, out);
    info.Version = chosen.Version;
    info.Level = chosen.Level;
    info.Modes = ModeBit(mode) | (eci ? kModeBitEci : 0);
    info.Segments = 1;
}

// The shortest segments for each version group; the version chosen is the
// smallest that holds its group's plan.
void AssembleOptimal(std::u16string_view text, TQRCodeEncoding encoding, const TSymbolOptions& options,
                     TCodewordStream& out, TSymbolInfo& info) {
    const TPlanText planText = MakePlanText(text, encoding, options.Eci);
    // Group by group from the first one allowed, up to the first whose last
    // version holds its plan: the version chosen lies in that group.
    TSegmentPlan plans[3];
    int64_t bits[3] = {kNoFit, kNoFit, kNoFit};
    const int32_t fixed = options.FixedVersion;
    for (int32_t g = VersionGroup(fixed > 0 ? fixed : options.MinVersion); g < 3; ++g) {
        plans[g] = OptimalPlan(planText, g);
        bits[g] = plans[g].Bits;
        const int32_t last = g == 2 ? 40 : FirstVersionOfGroup(g + 1) - 1;
        if (fixed > 0 || 8 * static_cast<int64_t>(Detail::BlockLayout(last, options.Level).DataCodewords) >= bits[g])
            break;
    }
    const TVersionAndLevel chosen = ChooseVersionAndLevel(bits, options);
    const TSegmentPlan& plan = plans[VersionGroup(chosen.Version)];
    StartStream(chosen.Version, chosen.Level, out);
    out.Mode = plan.Segments.empty() ? qmTerminator : plan.Segments.front().Mode;
    TCodewordWriter writer(out.Data);
    WritePlan(planText, plan, chosen.Version, writer);
    FinishStream(writer, Detail::BlockLayout(chosen.Version, chosen.Level).NumBlocks, out);
    info.Version = chosen.Version;
    info.Level = chosen.Level;
    info.Modes = plan.Eci ? kModeBitEci : 0;
    for (const TPlannedSegment& seg : plan.Segments) info.Modes |= ModeBit(seg.Mode);
    info.Segments = static_cast<int32_t>(plan.Segments.size());
}

} // namespace

void AssembleCodewords(std::u16string_view text, TQRCodeEncoding encoding, int32_t ordinal, TCodewordStream& out) {
    const TMode mode = ChooseMode(text, encoding);
    const TSegment segment = MakeSegment(text, mode, encoding, LargestCount(qmByte, ordinal));
    const int32_t version = ChooseVersion(segment, ordinal);
    StartStream(version, ordinal, out);
    out.Mode = mode;

    // Header, count and data straight into the zeroed data codewords.
    TCodewordWriter writer(out.Data);
    writer.Put(static_cast<uint32_t>(ModeIndicator(mode)), 4);
    writer.Put(static_cast<uint32_t>(segment.Count), CountFieldWidth(mode, version));
    WriteData(text, segment, writer);
    FinishStream(writer, Detail::BlockLayout(version, ordinal).NumBlocks, out);
}

void AssembleCodewords(std::u16string_view text, TQRCodeEncoding encoding, const TSymbolOptions& options,
                       TCodewordStream& out, TSymbolInfo& info) {
    const bool optimal = options.OptimalSegments && static_cast<uint8_t>(encoding) <= qrUTF8BOM;
    if (optimal)
        AssembleOptimal(text, encoding, options, out, info);
    else
        AssembleSingle(text, encoding, options, out, info);
}

} // namespace Varno::Common::QRCode::Fast
