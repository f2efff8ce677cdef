#pragma once
// The encoding of one text done step by step with TEncoder's separate
// operations, in the order EncodeText's contract lists them: segment, two
// version passes, count, padding, interleaving, SelectMask over eight full
// BuildMatrix runs, and a ninth build for the chosen mask. Slow and plain;
// the fast EncodeText must agree with it on every text.

#include <memory>
#include <optional>
#include <string>

#include "encoder/reference/BitArray.h"
#include "encoder/ByteMatrix.h"
#include "encoder/Encoder.h"
#include "encoder/reference/MatrixUtil.h"
#include "encoder/reference/Version.h"

namespace EncoderTests {

using namespace Varno::Common::QRCode;

struct TReferenceResult {
    TMode Mode = qmTerminator;
    TQRCodeEncoding Encoding = qrAuto; // after SelectMode
    int32_t Version = 0;
    int32_t Mask = -1;
    TByteArray DataCodewords;  // after PadToCapacity
    TByteArray FinalCodewords; // after InterleaveBlocks
    std::unique_ptr<TByteMatrix> Matrix;
    bool EncoderError = false;
};

// Empty when no version holds the data.
inline std::optional<TReferenceResult> ReferenceEncode(const std::u16string& text, TQRCodeEncoding encoding) {
    TReferenceResult r;
    TEncoder encoder;
    TErrorCorrectionLevel level(1);
    TBitArray dataBits, headerBits;
    TMode mode = encoder.SelectMode(text, encoding);
    const std::u16string kept = TEncoder::KeepEncodable(text, mode, encoding);
    encoder.WriteSegmentData(kept, mode, dataBits, encoding);
    encoder.WriteModeIndicator(mode, headerBits);
    auto pv = TVersion::ChooseVersion(headerBits.GetSize() + CountFieldWidth(mode, 1) + dataBits.GetSize(), level);
    if (!pv) return std::nullopt;
    auto version =
        TVersion::ChooseVersion(headerBits.GetSize() + CountFieldWidth(mode, *pv) + dataBits.GetSize(), level);
    if (!version) return std::nullopt;
    TBitArray headerAndData, finalBits;
    headerAndData.AppendBitArray(headerBits);
    const int32_t count = mode == qmByte ? dataBits.GetSizeInBytes() : static_cast<int32_t>(kept.size());
    encoder.WriteCharacterCount(count, version->GetVersionNumber(), mode, headerAndData);
    headerAndData.AppendBitArray(dataBits);
    const TECBlocks& ecBlocks = version->GetECBlocksForLevel(level);
    const int32_t numTotal = version->GetTotalCodewords();
    const int32_t numData = numTotal - ecBlocks.GetTotalECCodewords();
    encoder.PadToCapacity(numData, headerAndData);
    encoder.InterleaveBlocks(headerAndData, numTotal, numData, ecBlocks.GetNumBlocks(), finalBits);

    r.Mode = mode;
    r.Encoding = encoding;
    r.Version = version->GetVersionNumber();
    r.DataCodewords.resize(static_cast<size_t>(headerAndData.GetSizeInBytes()));
    headerAndData.ToBytes(0, r.DataCodewords, 0, headerAndData.GetSizeInBytes());
    r.FinalCodewords.resize(static_cast<size_t>(finalBits.GetSizeInBytes()));
    finalBits.ToBytes(0, r.FinalCodewords, 0, finalBits.GetSizeInBytes());

    const int32_t side = version->GetDimensionForVersion();
    TByteMatrix scratch(side, side);
    r.Mask = encoder.SelectMask(finalBits, level, r.Version, scratch);
    r.Matrix = std::make_unique<TByteMatrix>(side, side);
    TMatrixUtil builder;
    builder.BuildMatrix(finalBits, level, r.Version, r.Mask, *r.Matrix);
    r.EncoderError = encoder.EncoderError() || builder.MatrixUtilError();
    return r;
}

inline std::string MatrixText(const TByteMatrix& m) {
    std::string s;
    for (int32_t y = 0; y < m.Height(); ++y) {
        for (int32_t x = 0; x < m.Width(); ++x) s += m.Get(x, y) == 1 ? 'X' : m.Get(x, y) == 0 ? '.' : '?';
        s += '\n';
    }
    return s;
}

} // namespace EncoderTests
