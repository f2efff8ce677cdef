#pragma once
// TQRCode: the record of one finished encoding. EncodeText fills the level,
// mode, version, mask and matrix; the four counts and MatrixWidth keep -1.

#include <cstdint>
#include <memory>

#include "encoder/ByteMatrix.h"
#include "encoder/ErrorCorrectionLevel.h"
#include "encoder/Mode.h"

namespace Varno::Common::QRCode {

class TQRCode {
public:
    TMode Mode() const noexcept { return FMode; }
    void SetMode(TMode value) noexcept { FMode = value; }
    int32_t Version() const noexcept { return FVersion; }
    void SetVersion(int32_t value) noexcept { FVersion = value; }
    int32_t MaskPattern() const noexcept { return FMaskPattern; }
    void SetMaskPattern(int32_t value) noexcept { FMaskPattern = value; }

    bool QRCodeError() const noexcept { return FQRCodeError; }
    int32_t NumDataBytes() const noexcept { return FNumDataBytes; }
    int32_t NumTotalBytes() const noexcept { return FNumTotalBytes; }
    int32_t NumRSBlocks() const noexcept { return FNumRSBlocks; }
    int32_t MatrixWidth() const noexcept { return FMatrixWidth; }
    // Null until a level is set.
    const TErrorCorrectionLevel* ECLevel() const noexcept { return FECLevel.get(); }
    // Null until a matrix is set.
    const TByteMatrix* Matrix() const noexcept { return FMatrix.get(); }
    TByteMatrix* Matrix() noexcept { return FMatrix.get(); }

    // Takes ownership; the previous matrix is freed.
    void SetMatrix(std::unique_ptr<TByteMatrix> newMatrix) noexcept { FMatrix = std::move(newMatrix); }
    // Keeps a copy; the caller keeps its own object.
    void SetECLevel(const TErrorCorrectionLevel& newECLevel);

private:
    TMode FMode = qmTerminator;
    std::unique_ptr<TErrorCorrectionLevel> FECLevel;
    int32_t FVersion = -1;
    int32_t FMatrixWidth = -1;
    int32_t FMaskPattern = -1;
    int32_t FNumTotalBytes = -1;
    int32_t FNumDataBytes = -1;
    int32_t FNumECBytes = -1;
    int32_t FNumRSBlocks = -1;
    std::unique_ptr<TByteMatrix> FMatrix;
    bool FQRCodeError = false;
};

} // namespace Varno::Common::QRCode
