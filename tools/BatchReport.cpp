#include "BatchReport.h"

#include <cstdio>
#include <new>

namespace Tessera::Tool {

TBatchReport::TBatchReport(bool overBar) : FOverBar(overBar), FSlots(kWindow) {}

void TBatchReport::Finish(std::size_t number, const char* failure) noexcept {
    std::unique_lock<std::mutex> guard(FLock);
    FMoved.wait(guard, [&] { return number < FNext + kWindow; });
    if (failure) ++FFailed;
    if (number == FNext) {
        if (failure) Print(number, failure);
        ++FNext;
    } else {
        TSlot& slot = FSlots[number % kWindow];
        slot.State = TState::Made;
        if (failure) {
            try {
                slot.Message = failure;
                slot.State = TState::Failed;
            } catch (const std::bad_alloc&) {
                slot.State = TState::FailedWithoutMemory;
            }
        }
        return; // the line before it is still open
    }
    // The lines after it that were done before it.
    for (TSlot* slot = &FSlots[FNext % kWindow]; slot->State != TState::Open; slot = &FSlots[FNext % kWindow]) {
        if (slot->State == TState::Failed) Print(FNext, slot->Message.c_str());
        if (slot->State == TState::FailedWithoutMemory) Print(FNext, kNoMemory);
        slot->State = TState::Open;
        slot->Message.clear();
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
