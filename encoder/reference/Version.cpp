/*
 * Turns the constant rows of the version tables into TVersion objects and picks the smallest one
 * that fits. ChooseVersion asks GetVersionForNumber for one version after another, and the
 * constructor derives the codeword total that the capacity test relies on.
 */
#include "encoder/reference/Version.h"

#include "encoder/VersionTable.h"

namespace Varno::Common::QRCode {

int32_t TECBlocks::GetNumBlocks() const noexcept {
    int32_t total = 0;
    for (const TECB& b : ECBlocks) total += b.GetCount();
    return total;
}

TVersion::TVersion(int32_t versionNumber, std::vector<int32_t> alignmentPatternCenters, TECBlocks ecBlocks1,
                   TECBlocks ecBlocks2, TECBlocks ecBlocks3, TECBlocks ecBlocks4)
    : VersionNumber(versionNumber),
      AlignmentPatternCenters(std::move(alignmentPatternCenters)),
      ECBlocks{std::move(ecBlocks1), std::move(ecBlocks2), std::move(ecBlocks3), std::move(ecBlocks4)} {
    ECCodewords = ECBlocks[0].GetECCodewordsPerBlock();
    // Only the first level is summed, yet ChooseVersion uses the total for whichever level it is
    // given, so the table must give all four the same sum. One block of 19 data and 7 EC codewords
    // adds 26.
    for (const TECB& b : ECBlocks[0].GetECBlocks())
        TotalCodewords += b.GetCount() * (b.GetDataCodewords() + ECCodewords);
}

std::unique_ptr<TVersion> TVersion::GetVersionForNumber(int32_t versionNum) {
    if (versionNum < 1 || versionNum > 40) return nullptr;
    auto blocks = [versionNum](int32_t level) {
        const Detail::TVersionLevelRow& r = Detail::VersionTable[versionNum - 1][level];
        // A zero second count marks a level with a single group.
        if (r.Count2 == 0) return TECBlocks(r.ECCodewordsPerBlock, TECB(r.Count1, r.Data1));
        return TECBlocks(r.ECCodewordsPerBlock, TECB(r.Count1, r.Data1), TECB(r.Count2, r.Data2));
    };
    std::vector<int32_t> centres;
    // Negative entries are fillers and are dropped; a row with nothing else gives an empty list.
    for (int32_t c : Detail::AlignmentCentreTable[versionNum - 1])
        if (c >= 0) centres.push_back(c);
    return std::make_unique<TVersion>(versionNum, std::move(centres), blocks(0), blocks(1), blocks(2), blocks(3));
}

std::unique_ptr<TVersion> TVersion::ChooseVersion(int64_t numInputBits, const TErrorCorrectionLevel& ecLevel) {
    // Rounds up to whole codewords: 129 bits need 17 bytes.
    const int64_t numBytes = (numInputBits + 7) / 8;
    for (int32_t v = 1; v <= 40; ++v) {
        std::unique_ptr<TVersion> version = GetVersionForNumber(v);
        const int32_t capacity =
            version->GetTotalCodewords() - version->GetECBlocksForLevel(ecLevel).GetTotalECCodewords();
        if (capacity >= numBytes) return version;
    }
    return nullptr;
}

int32_t CountFieldWidth(TMode mode, const TVersion& version) noexcept {
    return CountFieldWidth(mode, version.GetVersionNumber());
}

} // namespace Varno::Common::QRCode
