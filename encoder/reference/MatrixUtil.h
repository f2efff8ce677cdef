#pragma once
// TMatrixUtil: builds the complete module matrix of one symbol for one mask:
// function patterns, format and version information, then the data bits.
// Conflicts (an occupied cell where a pattern goes, a word of the wrong
// length, unconsumed data bits) only set MatrixUtilError; nothing raises.

#include <cstdint>

#include "encoder/reference/BitArray.h"
#include "encoder/ByteMatrix.h"
#include "encoder/ErrorCorrectionLevel.h"

namespace Varno::Common::QRCode {

class TMatrixUtil {
public:
    bool MatrixUtilError() const noexcept { return FMatrixUtilError; }

    // matrix: 4 * version + 17 square (not checked); maskPattern 0 .. 7.
    void BuildMatrix(const TBitArray& dataBits, const TErrorCorrectionLevel& ecLevel, int32_t version,
                     int32_t maskPattern, TByteMatrix& matrix);

    void PlaceFunctionPatterns(int32_t version, TByteMatrix& matrix);
    void PlaceFormatInformation(const TErrorCorrectionLevel& ecLevel, int32_t maskPattern, TByteMatrix& matrix);
    void PlaceVersionInformation(int32_t version, TByteMatrix& matrix);
    // Zigzag placement of the data bits into the empty cells; maskPattern -1 places unmasked.
    void PlaceDataBits(const TBitArray& dataBits, int32_t maskPattern, TByteMatrix& matrix);

    static int32_t BitLength(uint32_t value) noexcept;
    static int32_t BchRemainder(int32_t value, int32_t poly) noexcept;
    void FormatInformationBits(const TErrorCorrectionLevel& ecLevel, int32_t maskPattern, TBitArray& target);
    void VersionInformationBits(int32_t version, TBitArray& target);
    static bool IsEmptyCell(int32_t value) noexcept { return value == -1; }

private:
    void PlaceFinderPatterns(TByteMatrix& matrix);
    void PlaceFinder(int32_t x0, int32_t y0, TByteMatrix& matrix);
    void PlaceSeparatorRow(int32_t x0, int32_t y, TByteMatrix& matrix);
    void PlaceSeparatorColumn(int32_t x, int32_t y0, TByteMatrix& matrix);
    void PlaceDarkModule(TByteMatrix& matrix);
    void PlaceAlignmentPatterns(int32_t version, TByteMatrix& matrix);
    void PlaceAlignment(int32_t x0, int32_t y0, TByteMatrix& matrix);
    void PlaceTimingPatterns(TByteMatrix& matrix);

    bool FMatrixUtilError = false;
};

} // namespace Varno::Common::QRCode
