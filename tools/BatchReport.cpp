/*
 * Puts the results of lines finished out of order back into line order. Finish prints for the
 * first open line directly and parks the others in a ring of slots, which the call that closes the
 * gap then drains. FLock covers slots and counters, so messages printed under it keep their order.
 */
#include "BatchReport.h"

#include <cstdio>
#include <new>

namespace Tessera::Tool {

TBatchReport::TBatchReport(bool overBar) : FOverBar(overBar), FSlots(kWindow) {}

void TBatchReport::Finish(std::size_t number, const char* failure, const char* note) noexcept {
    const char* message = failure ? failure : note;
    std::unique_lock<std::mutex> guard(FLock);
    FMoved.wait(guard, [&] { return number < FNext + kWindow; });
    if (failure) ++FFailed;
    if (number != FNext) { // the line before it is still open
        TSlot& slot = FSlots[number % kWindow];
        // Set before the copy that may throw, so a lost message cannot stall the lines behind it.
        slot.Done = true;
        if (message) {
            try {
                slot.Message = message;
                slot.Told = true;
            } catch (const std::bad_alloc&) {
                slot.Lost = failure != nullptr;
            }
        }
        return;
    }
    if (message) Print(number, message);
    ++FNext;
    // The lines after it that were done before it.
    for (TSlot* slot = &FSlots[FNext % kWindow]; slot->Done; slot = &FSlots[FNext % kWindow]) {
        if (slot->Told) Print(FNext, slot->Message.c_str());
        if (slot->Lost) Print(FNext, kNoMemory);
        *slot = TSlot();
        ++FNext;
    }
    FMoved.notify_all();
}

std::size_t TBatchReport::Failed() const noexcept {
    std::lock_guard<std::mutex> guard(FLock);
    return FFailed;
}

void TBatchReport::PrintSummary(std::size_t lines) const noexcept {
    const std::size_t failed = Failed();
    if (failed > 0) std::fprintf(stderr, "tessera: %zu of %zu lines failed\n", failed, lines);
}

void TBatchReport::Print(std::size_t number, const char* message) const noexcept {
    std::fprintf(stderr, "%stessera: line %zu: %s\n", FOverBar ? "\r\033[K" : "", number, message);
}

} // namespace Tessera::Tool
