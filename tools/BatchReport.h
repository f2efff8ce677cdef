#pragma once
// What a batch says about its lines while it runs: each failing line, and each
// note on a line that was made, on standard error as "tessera: line N:
// MESSAGE" as soon as every line before it is done, so that the messages come in line order and none waits for the end
// of the batch; at the end how many lines failed.
//
// Its memory is fixed when it is made: a line finished far ahead of the
// first unfinished one waits in Finish until that one is done, so what is
// held back is at most kWindow lines. Finish allocates nothing it cannot do
// without: a failure whose message finds no memory is told as "not enough
// memory" (a note that finds none is left out).

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace Tessera::Tool {

class TBatchReport {
public:
    // How many finished lines may wait for one before them.
    static constexpr std::size_t kWindow = 4096;
    // What a line that failed for want of memory is told as.
    static constexpr const char* kNoMemory = "not enough memory";

    // overBar: standard error shows a progress bar; a message clears its line first.
    explicit TBatchReport(bool overBar);

    // Line number (from 1, each once) is done: failed when failure is not
    // null, else made, with a note to tell when note is not null (a note does
    // not count as a failure). Waits while number is kWindow or more lines
    // ahead of the first unfinished one.
    void Finish(std::size_t number, const char* failure, const char* note = nullptr) noexcept;

    std::size_t Failed() const noexcept;
    // "tessera: F of N lines failed" when any failed; lines: how many were read.
    void PrintSummary(std::size_t lines) const noexcept;

private:
    struct TSlot {
        bool Done = false;
        bool Told = false; // Message is to be told
        bool Lost = false; // a failure whose message found no memory
        std::string Message;
    };
    void Print(std::size_t number, const char* message) const noexcept;

    const bool FOverBar;
    mutable std::mutex FLock;
    std::condition_variable FMoved;
    std::vector<TSlot> FSlots; // line n in FSlots[n % kWindow]
    std::size_t FNext = 1;     // the first line not yet told
    std::size_t FFailed = 0;
};

} // namespace Tessera::Tool
