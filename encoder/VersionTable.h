#pragma once
// The constant tables of the 40 symbol versions (Model 2):
// error-correction characteristics of ISO/IEC 18004 Table 9 for the levels
// L, M, Q and H, and the alignment pattern centres of Table E.1.

#include <cstdint>

namespace Varno::Common::QRCode::Detail {

struct TVersionLevelRow {
    int16_t ECCodewordsPerBlock;
    int16_t Count1, Data1; // first group: Count1 blocks of Data1 data codewords
    int16_t Count2, Data2; // second group (Count2 = 0 when absent), Data2 = Data1 + 1
};

// [version - 1][level ordinal: L, M, Q, H]
extern const TVersionLevelRow VersionTable[40][4];
// [version - 1]: centres in ascending order, the remaining places -1.
extern const int32_t AlignmentCentreTable[40][7];

// Block structure of one version at one level, derived from the table.
struct TBlockLayout {
    int32_t TotalCodewords;
    int32_t DataCodewords;
    int32_t ECCodewordsPerBlock;
    int32_t NumBlocks;
};

inline TBlockLayout BlockLayout(int32_t version, int32_t levelOrdinal) {
    const TVersionLevelRow& r = VersionTable[version - 1][levelOrdinal];
    TBlockLayout b;
    b.NumBlocks = r.Count1 + r.Count2;
    b.ECCodewordsPerBlock = r.ECCodewordsPerBlock;
    b.DataCodewords = r.Count1 * r.Data1 + r.Count2 * r.Data2;
    b.TotalCodewords = b.DataCodewords + b.NumBlocks * b.ECCodewordsPerBlock;
    return b;
}

} // namespace Varno::Common::QRCode::Detail
