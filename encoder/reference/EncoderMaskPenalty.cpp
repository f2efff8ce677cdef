// TEncoder, mask choice: the four penalty rules read cell by cell, as the
// plain statement of each rule, and the mask choice over eight full builds.
// EncodeText reaches the same choice through the bit-parallel rules of
// BitGridPenalty; these are the reference they are checked against.

#include <cmath>
#include <cstdlib>

#include "encoder/Encoder.h"
#include "encoder/reference/MatrixUtil.h"

namespace Varno::Common::QRCode {

// Scores a run of n equal cells, n at least 5, with n - 2: 3 at the fifth cell and 1 for each
// further one, so a run of 7 costs 5. MaskPenalty calls it once for the rows and once for the
// columns.
int32_t TEncoder::RunPenalty(TByteMatrix& matrix, bool horizontal) {
    auto cells = matrix.GetArray();
    const int32_t outer = horizontal ? matrix.Height() : matrix.Width();
    const int32_t inner = horizontal ? matrix.Width() : matrix.Height();
    int32_t penalty = 0;
    for (int32_t i = 0; i < outer; ++i) {
        int32_t run = 0;
        // Equals no cell value, so the first cell of each line starts a new run.
        int32_t previous = -1;
        for (int32_t j = 0; j < inner; ++j) {
            const int32_t cell = horizontal ? cells[i][j] : cells[j][i];
            if (cell == previous) {
                ++run;
                if (run == 5)
                    penalty += 3;
                else if (run > 5)
                    penalty += 1;
            } else {
                run = 1;
                previous = cell;
            }
        }
    }
    return penalty;
}

// Squares of 2 x 2 equal cells may overlap: a 3 x 3 area of one colour holds four of them and
// costs 12.
int32_t TEncoder::BlockPenalty(TByteMatrix& matrix) {
    auto cells = matrix.GetArray();
    int32_t penalty = 0;
    for (int32_t y = 0; y < matrix.Height() - 1; ++y)
        for (int32_t x = 0; x < matrix.Width() - 1; ++x) {
            const uint8_t v = cells[y][x];
            if (v == cells[y][x + 1] && v == cells[y + 1][x] && v == cells[y + 1][x + 1]) penalty += 3;
        }
    return penalty;
}

// Takes each cell as the start of the pattern 1011101, once to the right and once downwards, and
// asks for four light cells directly before or after it. Light cells on both sides still cost 40
// once, while a row match and a column match from the same cell are counted separately.
int32_t TEncoder::FinderLikePenalty(TByteMatrix& matrix) {
    static constexpr uint8_t Pattern[7] = {1, 0, 1, 1, 1, 0, 1};
    auto cells = matrix.GetArray();
    const int32_t w = matrix.Width();
    const int32_t h = matrix.Height();
    auto horizontalLight = [&](int32_t y, int32_t from, int32_t to) {
        for (int32_t x = from; x <= to; ++x)
            if (cells[y][x] != 0) return false;
        return true;
    };
    auto verticalLight = [&](int32_t x, int32_t from, int32_t to) {
        for (int32_t y = from; y <= to; ++y)
            if (cells[y][x] != 0) return false;
        return true;
    };
    int32_t penalty = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            if (x + 6 < w) {
                bool match = true;
                for (int32_t k = 0; k < 7 && match; ++k) match = cells[y][x + k] == Pattern[k];
                // The four light cells must lie inside the matrix: a match at x = 0 can count only
                // through cells 7 to 10. The bounds are tested first because the lambdas index
                // without checking.
                if (match && ((x + 10 < w && horizontalLight(y, x + 7, x + 10)) ||
                              (x - 4 >= 0 && horizontalLight(y, x - 4, x - 1))))
                    penalty += 40;
            }
            if (y + 6 < h) {
                bool match = true;
                for (int32_t k = 0; k < 7 && match; ++k) match = cells[y + k][x] == Pattern[k];
                if (match &&
                    ((y + 10 < h && verticalLight(x, y + 7, y + 10)) || (y - 4 >= 0 && verticalLight(x, y - 4, y - 1))))
                    penalty += 40;
            }
        }
    return penalty;
}

int32_t TEncoder::BalancePenalty(TByteMatrix& matrix) {
    auto cells = matrix.GetArray();
    int32_t dark = 0;
    for (int32_t y = 0; y < matrix.Height(); ++y)
        for (int32_t x = 0; x < matrix.Width(); ++x)
            if (cells[y][x] == 1) ++dark;
    const int32_t total = matrix.Width() * matrix.Height();
    // Rounded half to even: exactly 25 % or 75 % dark gives 0.5 and so 0.
    return static_cast<int32_t>(std::nearbyint(std::fabs(100.0 * dark / total - 50.0) / 50.0));
}

// Expects a finished matrix, since RunPenalty and BlockPenalty would treat cells still holding 255
// as a third colour.
int32_t TEncoder::MaskPenalty(TByteMatrix& matrix) {
    return RunPenalty(matrix, true) + RunPenalty(matrix, false) + BlockPenalty(matrix) + FinderLikePenalty(matrix) +
           BalancePenalty(matrix);
}

// Builds the symbol with each mask in turn and returns the mask of lowest penalty. Afterwards
// matrix holds the build for mask 7, whichever mask was chosen, so a caller who wants the chosen
// symbol has to build it again.
int32_t TEncoder::SelectMask(const TBitArray& dataBits, const TErrorCorrectionLevel& ecLevel, int32_t version,
                             TByteMatrix& matrix) {
    int32_t best = 2147483647;
    int32_t chosen = -1;
    for (int32_t mask = 0; mask < 8; ++mask) {
        TMatrixUtil builder;
        // BuildMatrix clears the matrix first, so nothing of the previous mask is left in it.
        builder.BuildMatrix(dataBits, ecLevel, version, mask, matrix);
        const int32_t penalty = MaskPenalty(matrix);
        // The strict comparison lets the lowest mask number win among equal penalties.
        if (penalty < best) {
            best = penalty;
            chosen = mask;
        }
    }
    return chosen;
}

} // namespace Varno::Common::QRCode
