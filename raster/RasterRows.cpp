// ForRowRanges: a row operation over the rows of a picture, split over
// worker threads for pictures of more than 1,024 rows that are wide enough
// for the threads to pay off.

#include <exception>
#include <vector>

#include "foundation/smp/Deferred.h"
#include "raster/Raster.h"

namespace Varno::Common::Raster {

namespace {
constexpr int32_t kRowsPerSingleRange = 1024;
// A worker costs tens of microseconds to start and join; with fewer pixels
// than this in each range (about 60 us of composition) the split loses
// against one range on the calling thread (bench/raster: 8 x 1,025 pixels
// take 37 us on the caller, 150 us on 4 workers; 64 x 1,025 pixels 420 us
// on the caller, 255 us on 4 workers, 485 us on 8).
constexpr int64_t kMinPixelsPerWorker = 16384;
} // namespace

void TRaster::ForRowRanges(const SMP::TDeferredProcedureReference& Operation, void* Context, int32_t Count) {
    if (Count <= 0) return;
    // Below one worker the rows still run, on the calling thread: skipping
    // them would report success for rows never processed.
    int32_t threads = Count <= kRowsPerSingleRange ? 1 : GetThreadCount();
    if (threads > 1 && int64_t{Count} * FWidth < int64_t{threads} * kMinPixelsPerWorker) threads = 1;
    const int32_t n = threads < 1 ? 1 : threads;
    std::vector<TRowRange> ranges;
    std::vector<SMP::PDeferred> workers;
    if (n > 1) {
        // Room for every range and worker first: once a worker runs, nothing
        // may fail before it has been waited for (it uses these ranges).
        try {
            ranges.resize(static_cast<size_t>(n));
            workers.reserve(ranges.size());
        } catch (...) {
            ranges.clear(); // no memory for the split: one range, here
        }
    }
    if (ranges.empty()) {
        TRowRange range{0, Count - 1, Context};
        Operation(&range);
        return;
    }
    const int32_t share = Count / n;
    for (int32_t i = 0; i < n; ++i) {
        TRowRange& range = ranges[static_cast<size_t>(i)];
        range.FirstRow = i == 0 ? 0 : ranges[static_cast<size_t>(i) - 1].LastRow + 1;
        range.LastRow = i == n - 1 ? Count - 1 : range.FirstRow + share - 1;
        range.Context = Context;
    }
    std::exception_ptr failure;
    for (TRowRange& range : ranges) {
        // An empty range would do nothing; it needs no thread.
        if (range.LastRow < range.FirstRow) continue;
        SMP::PDeferred worker;
        try {
            worker = SMP::Defer([&Operation](void* data) { Operation(data); }, &range);
        } catch (...) {
            // No thread to be had: this range runs here instead.
        }
        if (worker) {
            workers.push_back(std::move(worker));
            continue;
        }
        try {
            Operation(&range);
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    SMP::TDeferredList group(std::move(workers));
    try {
        group.WaitFor();
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    if (failure) std::rethrow_exception(failure);
}

} // namespace Varno::Common::Raster
