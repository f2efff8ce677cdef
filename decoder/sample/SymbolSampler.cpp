#include "decoder/sample/SymbolSampler.h"

#include <algorithm>

#include "decoder/grid/GridDecode.h"
#include "decoder/sample/FinderRefinement.h"
#include "decoder/sample/ModuleSampler.h"
#include "decoder/sample/SymbolGeometry.h"

namespace Varno::Common::QRDecoder::Sampling {

namespace {

void AddOnce(std::vector<int32_t>& versions, int32_t version) {
    if (version >= 1 && version <= 40 && std::find(versions.begin(), versions.end(), version) == versions.end()) {
        versions.push_back(version);
    }
}

} // namespace

TSymbolSampler::TSymbolSampler(const TBinaryImage& image, const TFinderTriple& triple)
    : FImage(image), FTriple(RefineFinders(image, triple)) {
    FMaps.reserve(6);
    const int32_t estimate = EstimateVersion(FTriple);
    if (estimate == 0) {
        return;
    }
    const int32_t nearby[3] = {estimate, estimate + 1, estimate - 1};
    std::vector<int32_t> named; // versions the information gave but their own map did not confirm
    for (const int32_t v : nearby) {
        if (v < 7 || v > 40) {
            continue;
        }
        const TMapped& mapped = MapFor(v);
        const int32_t side = SideOf(v);
        for (const bool bottomLeft : {false, true}) {
            const int32_t read = DecodeVersionBits(ReadVersionBits(FImage, mapped.Map, side, bottomLeft));
            if (read == v) {
                AddOnce(FVersions, v);
            } else if (read != 0) {
                named.push_back(read);
            }
        }
        if (!FVersions.empty()) {
            break;
        }
    }
    for (const int32_t v : nearby) {
        AddOnce(FVersions, v);
    }
    for (const int32_t v : named) {
        AddOnce(FVersions, v);
    }
}

const TSymbolSampler::TMapped& TSymbolSampler::MapFor(int32_t version) {
    for (const TMapped& m : FMaps) {
        if (m.Version == version) {
            return m;
        }
    }
    TPerspectiveTransform whole;
    TGridMap map = MapSymbol(FImage, FTriple, version, whole);
    FMaps.push_back({version, whole, std::move(map)});
    return FMaps.back();
}

TSampledSymbol TSymbolSampler::Sample(int32_t version) {
    const TMapped& mapped = MapFor(version);
    return {SampleGrid(FImage, mapped.Map, SideOf(version)), mapped.Whole};
}

} // namespace Varno::Common::QRDecoder::Sampling

namespace Varno::Common::QRDecoder {

std::vector<TSampledSymbol> SampleSymbol(const TBinaryImage& image, const TFinderTriple& triple) {
    Sampling::TSymbolSampler sampler(image, triple);
    std::vector<TSampledSymbol> symbols;
    for (const int32_t v : sampler.Versions()) {
        symbols.push_back(sampler.Sample(v));
    }
    return symbols;
}

} // namespace Varno::Common::QRDecoder
