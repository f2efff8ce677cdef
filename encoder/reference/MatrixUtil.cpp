/*
 * Draws a complete symbol into a matrix. BuildMatrix clears the cells to 255, the mark of an empty
 * cell, and then places function patterns, format word and version word before the data, which
 * flows into the cells still empty. This order keeps data off the reserved cells. Conflicts and
 * wrong lengths set FMatrixUtilError, which the methods here never reset, and drawing goes on with
 * the next step.
 */
#include "encoder/reference/MatrixUtil.h"

#include "encoder/reference/MaskUtil.h"
#include "encoder/VersionTable.h"

namespace Varno::Common::QRCode {
namespace {

constexpr uint8_t FinderPatternTable[7][7] = {
    {1, 1, 1, 1, 1, 1, 1}, {1, 0, 0, 0, 0, 0, 1}, {1, 0, 1, 1, 1, 0, 1}, {1, 0, 1, 1, 1, 0, 1},
    {1, 0, 1, 1, 1, 0, 1}, {1, 0, 0, 0, 0, 0, 1}, {1, 1, 1, 1, 1, 1, 1},
};

constexpr uint8_t AlignmentPatternTable[5][5] = {
    {1, 1, 1, 1, 1}, {1, 0, 0, 0, 1}, {1, 0, 1, 0, 1}, {1, 0, 0, 0, 1}, {1, 1, 1, 1, 1},
};

// (X, Y) of format bits 0 .. 14 around the top-left finder.
constexpr int32_t FormatCoordinateTable[15][2] = {
    {8, 0}, {8, 1}, {8, 2}, {8, 3}, {8, 4}, {8, 5}, {8, 7}, {8, 8},
    {7, 8}, {5, 8}, {4, 8}, {3, 8}, {2, 8}, {1, 8}, {0, 8},
};

constexpr int32_t FormatGenerator = 0x537; // x^10 + x^8 + x^5 + x^4 + x^2 + x + 1
// XORed onto the format word so that level bits 0 with mask 0 do not give an all-light word.
constexpr int32_t FormatMask = 0x5412;
constexpr int32_t VersionGenerator = 0x1F25; // x^12 + x^11 + x^10 + x^9 + x^8 + x^5 + x^2 + 1

} // namespace

void TMatrixUtil::BuildMatrix(const TBitArray& dataBits, const TErrorCorrectionLevel& ecLevel, int32_t version,
                              int32_t maskPattern, TByteMatrix& matrix) {
    matrix.Clear(255);
    PlaceFunctionPatterns(version, matrix);
    PlaceFormatInformation(ecLevel, maskPattern, matrix);
    PlaceVersionInformation(version, matrix);
    PlaceDataBits(dataBits, maskPattern, matrix);
}

// Finders come first so that alignment centres falling on them are found occupied and skipped.
// Timing comes last because it fills only empty cells; drawn earlier, it would occupy the
// alignment centres on row and column 6 and suppress those patterns.
void TMatrixUtil::PlaceFunctionPatterns(int32_t version, TByteMatrix& matrix) {
    PlaceFinderPatterns(matrix);
    PlaceDarkModule(matrix);
    PlaceAlignmentPatterns(version, matrix);
    PlaceTimingPatterns(matrix);
}

// Stops at the first occupied cell, leaving the part already drawn in place.
void TMatrixUtil::PlaceFinder(int32_t x0, int32_t y0, TByteMatrix& matrix) {
    for (int32_t r = 0; r < 7; ++r)
        for (int32_t c = 0; c < 7; ++c) {
            if (!IsEmptyCell(matrix.Get(x0 + c, y0 + r))) {
                FMatrixUtilError = true;
                return;
            }
            matrix.SetInteger(x0 + c, y0 + r, FinderPatternTable[r][c]);
        }
}

void TMatrixUtil::PlaceSeparatorRow(int32_t x0, int32_t y, TByteMatrix& matrix) {
    for (int32_t i = 0; i < 8; ++i) {
        if (!IsEmptyCell(matrix.Get(x0 + i, y))) {
            FMatrixUtilError = true;
            return;
        }
        matrix.SetInteger(x0 + i, y, 0);
    }
}

// One cell shorter than the row, because the separator rows already cover the corner cells.
void TMatrixUtil::PlaceSeparatorColumn(int32_t x, int32_t y0, TByteMatrix& matrix) {
    for (int32_t i = 0; i < 7; ++i) {
        if (!IsEmptyCell(matrix.Get(x, y0 + i))) {
            FMatrixUtilError = true;
            return;
        }
        matrix.SetInteger(x, y0 + i, 0);
    }
}

// Width and height are used for either axis, so the matrix must be square.
void TMatrixUtil::PlaceFinderPatterns(TByteMatrix& matrix) {
    const int32_t w = matrix.Width();
    const int32_t h = matrix.Height();
    PlaceFinder(0, 0, matrix);
    PlaceFinder(w - 7, 0, matrix);
    PlaceFinder(0, w - 7, matrix);
    PlaceSeparatorRow(0, 7, matrix);
    PlaceSeparatorRow(w - 8, 7, matrix);
    PlaceSeparatorRow(0, w - 8, matrix);
    PlaceSeparatorColumn(7, 0, matrix);
    PlaceSeparatorColumn(h - 8, 0, matrix);
    PlaceSeparatorColumn(7, h - 7, matrix);
}

void TMatrixUtil::PlaceDarkModule(TByteMatrix& matrix) {
    // Format bits in column 8 start one row lower, at Height() - 7, so they do not overwrite this
    // module.
    const int32_t y = matrix.Height() - 8;
    if (!IsEmptyCell(matrix.Get(8, y))) {
        FMatrixUtilError = true;
        return;
    }
    matrix.SetInteger(8, y, 1);
}

void TMatrixUtil::PlaceAlignment(int32_t x0, int32_t y0, TByteMatrix& matrix) {
    for (int32_t r = 0; r < 5; ++r)
        for (int32_t c = 0; c < 5; ++c) {
            if (!IsEmptyCell(matrix.Get(x0 + c, y0 + r))) {
                FMatrixUtilError = true;
                return;
            }
            matrix.SetInteger(x0 + c, y0 + r, AlignmentPatternTable[r][c]);
        }
}

// Tries each pair of centre coordinates from the version's row, where -1 marks an unused entry.
// Version 2 has centres 6 and 18: three of the four pairs lie on finders and are skipped, and (18,
// 18) is drawn from corner (16, 16).
void TMatrixUtil::PlaceAlignmentPatterns(int32_t version, TByteMatrix& matrix) {
    if (version < 2 || version > 40) return;
    const int32_t* row = Detail::AlignmentCentreTable[version - 1];
    for (int32_t i = 0; i < 7; ++i)
        for (int32_t j = 0; j < 7; ++j) {
            const int32_t y = row[i];
            const int32_t x = row[j];
            if (x == -1 || y == -1) continue;
            if (IsEmptyCell(matrix.Get(x, y))) PlaceAlignment(x - 2, y - 2, matrix);
        }
}

void TMatrixUtil::PlaceTimingPatterns(TByteMatrix& matrix) {
    for (int32_t i = 8; i <= matrix.Width() - 9; ++i) {
        // Even positions are dark, so the line begins dark at 8, just past the separator.
        const int32_t value = (i + 1) % 2;
        if (IsEmptyCell(matrix.Get(i, 6))) matrix.SetInteger(i, 6, value);
        if (IsEmptyCell(matrix.Get(6, i))) matrix.SetInteger(6, i, value);
    }
}

int32_t TMatrixUtil::BitLength(uint32_t value) noexcept {
    int32_t n = 0;
    while (value != 0) {
        ++n;
        value >>= 1;
    }
    return n;
}

// Appends as many 0 bits as the degree of poly, then XORs poly under the leading bit until the
// rest is shorter than poly. poly must not be 0, since its length sets the first shift.
int32_t TMatrixUtil::BchRemainder(int32_t value, int32_t poly) noexcept {
    const int32_t n = BitLength(static_cast<uint32_t>(poly));
    uint32_t v = static_cast<uint32_t>(value) << (n - 1);
    while (BitLength(v) >= n) v ^= static_cast<uint32_t>(poly) << (BitLength(v) - n);
    return static_cast<int32_t>(v);
}

void TMatrixUtil::FormatInformationBits(const TErrorCorrectionLevel& ecLevel, int32_t maskPattern, TBitArray& target) {
    // Two level bits followed by three mask bits, so maskPattern must lie in 0 .. 7 here.
    const int32_t t = (ecLevel.Bits() << 3) | maskPattern;
    target.AppendBits(t, 5);
    target.AppendBits(BchRemainder(t, FormatGenerator), 10);
    TBitArray mask;
    mask.AppendBits(FormatMask, 15);
    // Works because both arrays still fit in a single word, as XorOperation requires equal word
    // counts. If t is 0, the remainder is 0 too and the result is the mask 0x5412 itself.
    target.XorOperation(mask);
    if (target.GetSize() != 15) FMatrixUtilError = true;
}

// For version 7 the shifted value 0x7000 is XORed once with 0x7C94, leaving 0xC94, so the 18 bits
// read 0x07C94. target must be empty on entry for the length check to hold.
void TMatrixUtil::VersionInformationBits(int32_t version, TBitArray& target) {
    target.AppendBits(version, 6);
    target.AppendBits(BchRemainder(version, VersionGenerator), 12);
    if (target.GetSize() != 18) FMatrixUtilError = true;
}

void TMatrixUtil::PlaceFormatInformation(const TErrorCorrectionLevel& ecLevel, int32_t maskPattern,
                                         TByteMatrix& matrix) {
    TBitArray word;
    FormatInformationBits(ecLevel, maskPattern, word);
    const int32_t w = matrix.Width();
    const int32_t h = matrix.Height();
    for (int32_t i = 0; i < 15; ++i) {
        // The array starts with the most significant bit, so counting from its end makes i = 0 the
        // least significant one.
        const bool bit = word.Get(word.GetSize() - 1 - i);
        matrix.SetBoolean(FormatCoordinateTable[i][0], FormatCoordinateTable[i][1], bit);
        // The second copy is split: bits 0 to 7 run leftwards from the right edge in row 8, and
        // bits 8 to 14 run down column 8 from h - 7 to the bottom edge.
        if (i < 8)
            matrix.SetBoolean(w - 1 - i, 8, bit);
        else
            matrix.SetBoolean(8, h - 15 + i, bit);
    }
}

// Versions below 7 carry no version word. The two copies mirror each other across the diagonal, in
// the three rows or columns from h - 11 to h - 9.
void TMatrixUtil::PlaceVersionInformation(int32_t version, TByteMatrix& matrix) {
    if (version < 7) return;
    TBitArray word;
    VersionInformationBits(version, word);
    const int32_t h = matrix.Height();
    int32_t k = 0;
    for (int32_t i = 0; i < 6; ++i)
        for (int32_t j = 0; j < 3; ++j, ++k) {
            const bool bit = word.Get(word.GetSize() - 1 - k);
            matrix.SetBoolean(i, h - 11 + j, bit);
            matrix.SetBoolean(h - 11 + j, i, bit);
        }
}

// Walks pairs of columns from the right edge to the left, alternately up and down, taking the
// right cell of each pair first. Occupied cells are skipped without using up a bit.
void TMatrixUtil::PlaceDataBits(const TBitArray& dataBits, int32_t maskPattern, TByteMatrix& matrix) {
    const int32_t w = matrix.Width();
    const int32_t h = matrix.Height();
    const int32_t size = dataBits.GetSize();
    int32_t bitIndex = 0;
    int32_t direction = -1;
    int32_t x = w - 1;
    int32_t y = h - 1;
    while (x > 0) {
        // Column 6 holds the vertical timing pattern, so the pairs to its left shift by one and
        // become 5 and 4, 3 and 2, 1 and 0.
        if (x == 6) x = 5;
        while (y >= 0 && y < h) {
            for (int32_t i = 0; i < 2; ++i) {
                const int32_t cx = x - i;
                if (!IsEmptyCell(matrix.Get(cx, y))) continue;
                bool bit = false;
                // Cells left after the last data bit start as 0 and are still masked.
                if (bitIndex < size) bit = dataBits.Get(bitIndex++);
                // A maskPattern of -1 places the bits unmasked.
                if (maskPattern != -1 && TMaskUtil::GetDataMaskBit(maskPattern, cx, y)) bit = !bit;
                matrix.SetBoolean(cx, y, bit);
            }
            y += direction;
        }
        direction = -direction;
        // The inner loop ended one row outside the matrix; after the reversal this step returns to
        // the edge row, for example from -1 to 0.
        y += direction;
        x -= 2;
    }
    // Reports data that did not fit into the empty cells; having too few bits is not an error.
    if (bitIndex != size) FMatrixUtilError = true;
}

} // namespace Varno::Common::QRCode
