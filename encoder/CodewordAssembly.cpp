// Codeword assembly: text to the final, interleaved codeword stream. The
// stages in order: mode choice (ModeChoice), the segment (Segment), version
// choice (VersionChoice), then here the header, padding, blocks with their
// Reed-Solomon codewords and the interleaving; the same bytes as TEncoder's
// steps (reference/) give, by code of its own.

#include "encoder/CodewordAssembly.h"

#include <cstring>

#include "encoder/CodewordWriter.h"
#include "encoder/ModeChoice.h"
#include "encoder/ReedSolomonTables.h"
#include "encoder/Segment.h"
#include "encoder/VersionChoice.h"
#include "encoder/VersionTable.h"

namespace Varno::Common::QRCode::Fast {

void AssembleCodewords(std::u16string_view text, TQRCodeEncoding encoding, int32_t ordinal, TCodewordStream& out) {
    const TMode mode = ChooseMode(text, encoding);
    const TSegment segment = MakeSegment(text, mode, encoding, LargestCount(qmByte, ordinal));
    const int32_t version = ChooseVersion(segment, ordinal);

    const Detail::TBlockLayout blocks = Detail::BlockLayout(version, ordinal);
    const int32_t numTotal = blocks.TotalCodewords;
    const int32_t numData = blocks.DataCodewords;
    out.Mode = mode;
    out.Version = version;
    out.NumDataBytes = numData;
    out.NumTotalBytes = numTotal;

    // Header, count, data, terminator, byte alignment and pad codewords.
    uint8_t* data = out.Data;
    std::memset(data, 0, static_cast<size_t>(numData));
    TCodewordWriter writer(data);
    writer.Put(static_cast<uint32_t>(ModeIndicator(mode)), 4);
    writer.Put(static_cast<uint32_t>(segment.Count), CountFieldWidth(mode, version));
    WriteData(text, segment, writer);
    const int64_t capacity = 8 * static_cast<int64_t>(numData);
    const int64_t terminator = capacity - writer.Size() < 4 ? capacity - writer.Size() : 4;
    writer.Skip(static_cast<int32_t>(terminator));
    writer.Flush();
    for (int32_t i = static_cast<int32_t>(writer.Size() / 8), k = 0; i < numData; ++i, ++k)
        data[i] = k % 2 == 0 ? 0xEC : 0x11;

    // Blocks from the totals alone (the shorter blocks first), then the interleaved stream.
    const int32_t numBlocks = blocks.NumBlocks;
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

} // namespace Varno::Common::QRCode::Fast
