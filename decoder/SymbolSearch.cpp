#include "decoder/SymbolSearch.h"

#include <algorithm>
#include <cmath>

#include "decoder/grid/GridDecode.h"
#include "decoder/locate/Locate.h"
#include "decoder/sample/GridMap.h"
#include "decoder/sample/ModuleSampler.h"
#include "decoder/sample/SymbolGeometry.h"
#include "decoder/sample/SymbolSampler.h"

namespace Varno::Common::QRDecoder::Driver {

namespace {

bool Full(const TSearchState& state, const TDecodeOptions& options) {
    return options.MaxSymbols > 0 && state.Symbols.size() >= static_cast<size_t>(options.MaxSymbols);
}

// A pattern of the triple lies where a read symbol's finder lies (within
// two of its modules: the same pattern found again, or in the other polarity).
bool AlreadyRead(const TSearchState& state, const TFinderTriple& triple, float scale) {
    for (const TFinderPattern* p : {&triple.TopLeft, &triple.TopRight, &triple.BottomLeft}) {
        for (size_t i = 0; i < state.UsedCentres.size(); ++i) {
            const float reach = 2 * std::max(state.UsedModuleSizes[i], p->ModuleSize * scale);
            if (std::hypot(p->Centre.X * scale - state.UsedCentres[i].X, p->Centre.Y * scale - state.UsedCentres[i].Y) <
                reach) {
                return true;
            }
        }
    }
    return false;
}

void Keep(TSearchState& state, TDecodedSymbol symbol, const TFinderTriple& triple,
          const TPerspectiveTransform& gridToPicture, bool lightOnDark, float scale) {
    // The grid floor leaves the corners in grid units, in the order the symbol names them.
    for (TPoint& corner : symbol.Corners) {
        const TPointF p = gridToPicture.Map(static_cast<float>(corner.X), static_cast<float>(corner.Y));
        corner = {static_cast<double>(p.X) * scale, static_cast<double>(p.Y) * scale};
    }
    symbol.LightOnDark = lightOnDark;
    state.Symbols.push_back(std::move(symbol));
    for (const TFinderPattern* p : {&triple.TopLeft, &triple.TopRight, &triple.BottomLeft}) {
        state.UsedCentres.push_back({p->Centre.X * scale, p->Centre.Y * scale});
        state.UsedModuleSizes.push_back(p->ModuleSize * scale);
    }
}

// Versions up to this one have at most the one alignment pattern, so that
// their perspective may rest on the three finders alone.
constexpr int32_t kLargestFinderPerspective = 6;

// A grid whose format information read but whose data did not: a symbol,
// perhaps sampled with its fourth corner off.
bool NearMiss(TGridFailure failure) {
    return failure == TGridFailure::BlockUncorrectable || failure == TGridFailure::BadData;
}

// The grid read again with the fourth corner where the finders' module sizes
// put it (see FinderPerspective); kept when it reads.
bool ReadThroughFinderPerspective(TSearchState& state, const TBinaryImage& image, const TFinderTriple& triple,
                                  int32_t version, const TDecodeOptions& options, bool lightOnDark, float scale) {
    const int32_t side = Sampling::SideOf(version);
    const TPerspectiveTransform transform = Sampling::FinderPerspective(triple, side);
    TGridResult result =
        DecodeGrid(Sampling::SampleGrid(image, Sampling::TGridMap(transform), side), options.TryMirrored);
    if (!result.Symbol) {
        return false;
    }
    Keep(state, std::move(*result.Symbol), triple, transform, lightOnDark, scale);
    return true;
}

} // namespace

void SearchPicture(const TGreyView& picture, bool lightOnDark, float scale, const TDecodeOptions& options,
                   TSearchState& state, TNeighbourhood neighbourhood) {
    if (Full(state, options)) {
        return;
    }
    const TBinaryImage image = Binarise(picture, lightOnDark, neighbourhood);
    const std::vector<TFinderTriple> triples = GroupFinderPatterns(FindFinderPatterns(image));
    for (const TFinderTriple& triple : triples) {
        if (AlreadyRead(state, triple, scale)) {
            continue;
        }
        Sampling::TSymbolSampler sampler(image, triple);
        std::vector<int32_t> nearMisses; // small versions whose format information read
        bool read = false;
        for (const int32_t version : sampler.Versions()) {
            const TSampledSymbol sampled = sampler.Sample(version);
            TGridResult result = DecodeGrid(sampled.Grid, options.TryMirrored);
            if (result.Symbol) {
                Keep(state, std::move(*result.Symbol), triple, sampled.GridToPicture, lightOnDark, scale);
                read = true;
                break;
            }
            if (version <= kLargestFinderPerspective && NearMiss(result.Failure)) {
                nearMisses.push_back(version);
            }
        }
        for (size_t i = 0; !read && i < nearMisses.size(); ++i) {
            read = ReadThroughFinderPerspective(state, image, triple, nearMisses[i], options, lightOnDark, scale);
        }
        if (Full(state, options)) {
            return;
        }
    }
}

} // namespace Varno::Common::QRDecoder::Driver
