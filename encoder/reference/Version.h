#pragma once
// Symbol versions 1 .. 40 and their block structures at the four
// error-correction levels (tables in VersionTable.cpp). GetVersionForNumber
// and ChooseVersion hand out objects their callers own; the encoder's own
// hot path reads the constant tables directly instead.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "encoder/ErrorCorrectionLevel.h"
#include "encoder/Mode.h"

namespace Varno::Common::QRCode {

// One group of equally sized blocks.
class TECB {
public:
    TECB(int32_t count, int32_t dataCodewords) : Count(count), DataCodewords(dataCodewords) {}
    int32_t GetCount() const noexcept { return Count; }
    int32_t GetDataCodewords() const noexcept { return DataCodewords; }

private:
    int32_t Count;
    int32_t DataCodewords;
};

using TECBArray = std::vector<TECB>;

// The block structure of one version at one level: one or two groups, the shorter blocks first.
class TECBlocks {
public:
    TECBlocks(int32_t ecCodewordsPerBlock, TECB ecBlocks)
        : ECCodewordsPerBlock(ecCodewordsPerBlock), ECBlocks{ecBlocks} {}
    TECBlocks(int32_t ecCodewordsPerBlock, TECB ecBlocks1, TECB ecBlocks2)
        : ECCodewordsPerBlock(ecCodewordsPerBlock), ECBlocks{ecBlocks1, ecBlocks2} {}

    int32_t GetECCodewordsPerBlock() const noexcept { return ECCodewordsPerBlock; }
    const TECBArray& GetECBlocks() const noexcept { return ECBlocks; }
    int32_t GetNumBlocks() const noexcept;
    int32_t GetTotalECCodewords() const noexcept { return ECCodewordsPerBlock * GetNumBlocks(); }

private:
    int32_t ECCodewordsPerBlock;
    TECBArray ECBlocks;
};

class TVersion {
public:
    // Block sets in the order L, M, Q, H.
    TVersion(int32_t versionNumber, std::vector<int32_t> alignmentPatternCenters, TECBlocks ecBlocks1,
             TECBlocks ecBlocks2, TECBlocks ecBlocks3, TECBlocks ecBlocks4);

    int32_t GetVersionNumber() const noexcept { return VersionNumber; }
    const std::vector<int32_t>& GetAlignmentPatternCenters() const noexcept { return AlignmentPatternCenters; }
    int32_t GetTotalCodewords() const noexcept { return TotalCodewords; }
    int32_t GetDimensionForVersion() const noexcept { return 17 + 4 * VersionNumber; }
    // Owned by the version.
    const TECBlocks& GetECBlocksForLevel(const TErrorCorrectionLevel& ecLevel) const noexcept {
        return ECBlocks[static_cast<size_t>(ecLevel.Ordinal())];
    }
    // The block set of level ordinal 0 .. 3 (L, M, Q, H).
    const TECBlocks& GetECBlocksForOrdinal(int32_t ordinal) const noexcept {
        return ECBlocks[static_cast<size_t>(ordinal)];
    }

    // A new version object for 1 .. 40; null for any other number.
    static std::unique_ptr<TVersion> GetVersionForNumber(int32_t versionNum);
    // The smallest version whose data capacity at the level holds the bits; null when version 40 does not.
    static std::unique_ptr<TVersion> ChooseVersion(int64_t numInputBits, const TErrorCorrectionLevel& ecLevel);

private:
    int32_t VersionNumber;
    std::vector<int32_t> AlignmentPatternCenters;
    std::array<TECBlocks, 4> ECBlocks;
    int32_t TotalCodewords = 0;
    int32_t ECCodewords = 0;
};

// CountFieldWidth for the version's number.
int32_t CountFieldWidth(TMode mode, const TVersion& version) noexcept;

} // namespace Varno::Common::QRCode
