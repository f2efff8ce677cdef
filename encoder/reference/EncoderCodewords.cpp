// TEncoder, codeword assembly: padding, block sizes, error correction per
// block and the interleaving of the final codeword stream.

#include <algorithm>
#include <memory>
#include <vector>

#include "encoder/reference/BlockPair.h"
#include "encoder/reference/BitArray.h"
#include "encoder/Encoder.h"
#include "encoder/reference/GenericGF.h"
#include "encoder/reference/ReedSolomonEncoder.h"

namespace Varno::Common::QRCode {

// Brings bits to exactly numDataBytes bytes: up to four 0 bits as terminator, 0 bits up to the
// byte boundary, then 0xEC and 0x11 in turn. With 9 bytes and 41 bits there are 45 bits after the
// terminator and 48 after the fill, and EC 11 EC reach 72. Bits already over the capacity set
// FEncoderError and are left unchanged.
void TEncoder::PadToCapacity(int32_t numDataBytes, TBitArray& bits) {
    const int32_t capacity = 8 * numDataBytes;
    if (bits.GetSize() > capacity) {
        FEncoderError = true;
        return;
    }
    for (int32_t i = 0; i < 4 && bits.GetSize() < capacity; ++i) bits.AppendBit(false);
    const int32_t tail = bits.GetSize() % 8;
    // This fill cannot pass the capacity, which is itself a multiple of 8.
    if (tail != 0) bits.AppendBits(0, 8 - tail);
    const int32_t pads = numDataBytes - bits.GetSizeInBytes();
    for (int32_t i = 0; i < pads; ++i) bits.AppendBits(i % 2 == 0 ? 0xEC : 0x11, 8);
    if (bits.GetSize() != capacity) FEncoderError = true;
}

// Data sizes differ by at most one codeword, shorter blocks first. For 134 codewords, 62 of them
// data, in 4 blocks: two blocks get 15 data codewords and two get 16, each with 18 for error
// correction. On failure the output parameters keep their values.
bool TEncoder::BlockSizes(int32_t numTotalBytes, int32_t numDataBytes, int32_t numRSBlocks, int32_t blockID,
                          int32_t& numDataBytesInBlock, int32_t& numECBytesInBlock) {
    // Comes before the divisions below, which need a non-zero block count.
    if (blockID >= numRSBlocks || numRSBlocks <= 0) {
        FEncoderError = true;
        return false;
    }
    // The remainder of the total also serves as the number of longer data blocks, so numDataBytes
    // must leave the same remainder. InterleaveBlocks notices a mismatch when its offset misses
    // numDataBytes.
    const int32_t group2 = numTotalBytes % numRSBlocks;
    const int32_t group1 = numRSBlocks - group2;
    const int32_t total1 = numTotalBytes / numRSBlocks;
    const int32_t total2 = total1 + 1;
    const int32_t data1 = numDataBytes / numRSBlocks;
    const int32_t data2 = data1 + 1;
    const int32_t ec1 = total1 - data1;
    const int32_t ec2 = total2 - data2;
    if (ec1 != ec2 || group1 + group2 != numRSBlocks ||
        numTotalBytes != (data1 + ec1) * group1 + (data2 + ec2) * group2) {
        FEncoderError = true;
        return false;
    }
    if (blockID < group1) {
        numDataBytesInBlock = data1;
        numECBytesInBlock = ec1;
    } else {
        numDataBytesInBlock = data2;
        numECBytesInBlock = ec2;
    }
    return true;
}

void TEncoder::InterleaveBlocks(const TBitArray& bits, int32_t numTotalBytes, int32_t numDataBytes, int32_t numRSBlocks,
                                TBitArray& result) {
    // The bits must already be padded by PadToCapacity, since the blocks are cut from them by byte
    // position.
    if (bits.GetSizeInBytes() != numDataBytes) {
        FEncoderError = true;
        return;
    }
    std::vector<TBlockPair> blocks;
    blocks.reserve(static_cast<size_t>(std::max(numRSBlocks, 0)));
    int32_t offset = 0, maxData = 0, maxEC = 0;
    for (int32_t i = 0; i < numRSBlocks; ++i) {
        int32_t d = 0, e = 0;
        if (!BlockSizes(numTotalBytes, numDataBytes, numRSBlocks, i, d, e)) continue;
        TByteArray data(static_cast<size_t>(d));
        bits.ToBytes(8 * offset, data, 0, d);
        TByteArray ec = BlockErrorCorrection(data, e);
        maxData = std::max(maxData, d);
        maxEC = std::max(maxEC, static_cast<int32_t>(ec.size()));
        blocks.emplace_back(std::move(data), std::move(ec));
        offset += d;
    }
    if (offset != numDataBytes) {
        FEncoderError = true;
        return;
    }
    // Takes codeword k of each block in turn and passes over blocks that are too short: with data
    // sizes 15, 15, 16 and 16, the last two data codewords come from blocks 2 and 3.
    for (int32_t k = 0; k < maxData; ++k)
        for (const TBlockPair& b : blocks)
            if (k < static_cast<int32_t>(b.GetDataBytes().size())) result.AppendBits(b.GetDataBytes()[k], 8);
    for (int32_t k = 0; k < maxEC; ++k)
        for (const TBlockPair& b : blocks)
            if (k < static_cast<int32_t>(b.GetErrorCorrectionBytes().size()))
                result.AppendBits(b.GetErrorCorrectionBytes()[k], 8);
    // The total matches only if result was empty on entry.
    if (result.GetSizeInBytes() != numTotalBytes) FEncoderError = true;
}

// A fresh field and Reed-Solomon encoder for every block, as the plain
// statement of the step; EncodeText gets the same codewords from the shift
// register of encoder/ReedSolomonTables.
TByteArray TEncoder::BlockErrorCorrection(const TByteArray& data, int32_t numECBytes) {
    if (numECBytes <= 0) return {};
    TIntegerArray block(data.begin(), data.end());
    // The zeros after the data make room for the error correction codewords, which are read back
    // from these entries below.
    block.resize(data.size() + static_cast<size_t>(numECBytes), 0);
    const std::unique_ptr<TGenericGF> field = TGenericGF::CreateQRCodeField256();
    TReedSolomonEncoder encoder(*field);
    // An empty block has no data entry: Encode leaves the entries 0.
    encoder.Encode(block, numECBytes);
    TByteArray ec(static_cast<size_t>(numECBytes));
    for (size_t k = 0; k < ec.size(); ++k) ec[k] = static_cast<uint8_t>(block[data.size() + k] & 0xFF);
    return ec;
}

} // namespace Varno::Common::QRCode
