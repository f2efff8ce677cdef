#pragma once
// TEncoder: text to finished symbol. One object serves one encoding at a
// time; several objects may encode on several threads at once (the caches
// they share are immutable after a thread-safe first build).
//
// The operations below are the encoder's steps, each usable on its own and
// defined in reference/ (the library tessera_encoder_reference, which only the
// tests link): data encoding (EncoderDataEncoding.cpp), codeword assembly
// (EncoderCodewords.cpp) and the mask penalty (EncoderMaskPenalty.cpp).
// EncodeText (CodewordAssembly.cpp) produces exactly what these steps
// produce in sequence, through the fast path of this folder, which calls none
// of them: its own mode choice, cached Reed-Solomon feedback tables,
// per-version layouts and bit-parallel mask trials. README.md maps each step
// to its fast counterpart and to the test that compares the two.
//
// Inconsistencies that the steps meet set EncoderError; the only error that
// reaches the caller is EQRCodeError from EncodeText when no version holds the data.

#include <cstdint>
#include <string>
#include <string_view>

#include "encoder/ByteMatrix.h"
#include "encoder/ErrorCorrectionLevel.h"
#include "encoder/Mode.h"
#include "encoder/QRCode.h"
#include "encoder/QRCodeEncoding.h"
#include "encoder/QRCodeTypes.h"
#include "encoder/SymbolOptions.h"

namespace Varno::Common::QRCode {

class TBitArray;

class TEncoder {
public:
    bool EncoderError() const noexcept { return FEncoderError; }

    // --- data encoding ---
    // The mode for the text; under qrAuto it rewrites encoding to qrISO88591 or qrUTF8BOM for byte mode.
    TMode SelectMode(std::u16string_view text, TQRCodeEncoding& encoding) const;
    // The characters that the mode and encoding can carry, in order.
    static std::u16string KeepEncodable(std::u16string_view text, TMode mode, TQRCodeEncoding encoding);
    static int32_t AlphanumericValue(char16_t c) noexcept;
    void WriteSegmentData(std::u16string_view text, TMode mode, TBitArray& bits, TQRCodeEncoding encoding);
    void WriteModeIndicator(TMode mode, TBitArray& bits);
    void WriteCharacterCount(int32_t count, int32_t versionNumber, TMode mode, TBitArray& bits);

    // --- codeword assembly ---
    // Raises EQRCodeError when no version holds the data; output then has no matrix.
    void EncodeText(std::u16string_view text, TQRCodeEncoding encoding, const TErrorCorrectionLevel& ecLevel,
                    TQRCode& output);
    // The same under the options (level, versions, mask, segments, ECI);
    // info receives what the symbol turned out to be. Default options give
    // the level-L symbol above.
    void EncodeText(std::u16string_view text, TQRCodeEncoding encoding, const TSymbolOptions& options, TQRCode& output,
                    TSymbolInfo& info);
    void PadToCapacity(int32_t numDataBytes, TBitArray& bits);
    // False (and EncoderError) when the totals give no consistent block sizes.
    bool BlockSizes(int32_t numTotalBytes, int32_t numDataBytes, int32_t numRSBlocks, int32_t blockID,
                    int32_t& numDataBytesInBlock, int32_t& numECBytesInBlock);
    void InterleaveBlocks(const TBitArray& bits, int32_t numTotalBytes, int32_t numDataBytes, int32_t numRSBlocks,
                          TBitArray& result);
    TByteArray BlockErrorCorrection(const TByteArray& data, int32_t numECBytes);

    // --- mask choice ---
    // Builds the eight trial matrices into matrix (which ends with mask 7) and
    // returns the mask of lowest penalty, the lower mask on ties.
    int32_t SelectMask(const TBitArray& dataBits, const TErrorCorrectionLevel& ecLevel, int32_t version,
                       TByteMatrix& matrix);
    static int32_t MaskPenalty(TByteMatrix& matrix);
    static int32_t RunPenalty(TByteMatrix& matrix, bool horizontal); // rule 1
    static int32_t BlockPenalty(TByteMatrix& matrix);                // rule 2
    static int32_t FinderLikePenalty(TByteMatrix& matrix);           // rule 3
    static int32_t BalancePenalty(TByteMatrix& matrix);              // rule 4, 0 or 1

private:
    bool FEncoderError = false;
};

} // namespace Varno::Common::QRCode
