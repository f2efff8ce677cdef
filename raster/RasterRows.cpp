// ForRowRanges: a row operation over the rows of a picture, split over
// worker threads for pictures of more than 1,024 rows.

#include <exception>
#include <vector>

#include "foundation/smp/Deferred.h"
#include "raster/Raster.h"

namespace Varno::Common::Raster {

namespace {
constexpr int32_t kRowsPerSingleRange = 1024;
}

void TRaster::ForRowRanges(const SMP::TDeferredProcedureReference& Operation, void* Context, int32_t Count) {
    if (Count <= 0) return;
    // Below one worker the rows still run, on the calling thread: skipping
    // them would report success for rows never processed.
    const int32_t n = Count <= kRowsPerSingleRange || FThreadCount < 1 ? 1 : FThreadCount;
    if (n == 1) {
        TRowRange range{0, Count - 1, Context};
        Operation(&range);
        return;
    }
    std::vector<TRowRange> ranges(static_cast<size_t>(n));
    const int32_t share = Count / n;
    for (int32_t i = 0; i < n; ++i) {
        TRowRange& range = ranges[static_cast<size_t>(i)];
        range.FirstRow = i == 0 ? 0 : ranges[static_cast<size_t>(i) - 1].LastRow + 1;
        range.LastRow = i == n - 1 ? Count - 1 : range.FirstRow + share - 1;
        range.Context = Context;
    }
    SMP::TInterfaceList workers;
    try {
        for (TRowRange& range : ranges) {
            // An empty range would do nothing; it needs no thread.
            if (range.LastRow < range.FirstRow) continue;
            workers.Add(SMP::Defer([&Operation](void* data) { Operation(data); }, &range));
        }
    } catch (...) {
        // A worker could not be started: the started ones use the ranges
        // above, so they are waited for before the failure goes on.
        try {
            SMP::DeferList(workers)->WaitFor();
        } catch (...) {
        }
        throw;
    }
    SMP::DeferList(workers)->WaitFor();
}

} // namespace Varno::Common::Raster
