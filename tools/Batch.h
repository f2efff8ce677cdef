#pragma once
// Batch mode: one text per line of a file, one picture per line, on several
// worker threads, each with its own generator (generators share nothing).
//
// The lines are read as the workers take them, never the whole file at once:
// an endless input keeps the memory it needs bounded. A line longer than
// kMaxTextBytes fails on its own; the lines after it are still made.
// Workers start one per line read, up to Workers; when the system cannot
// start one, the batch goes on with the workers it has, and fails only when
// it has none.

#include <functional>
#include <string>
#include <thread>

#include "CommandLine.h"
#include "generator/QCodeGenerator.h"

namespace Tessera::Tool {

// Starts a thread that runs work; raises std::system_error when the system
// cannot (as the std::thread constructor does).
using TWorkerStarter = std::function<std::thread(std::function<void()> work)>;

struct TBatchJob {
    std::string ListFile; // "-" = standard input
    std::string Folder;   // pictures go to Folder/N.ext for line N (from 1)
    TOutputType Type = TOutputType::Png;
    int32_t Scale = 0; // pixels per module (WritePicture); 0: the generator's size
    unsigned Workers = 1;
    bool ShowProgress = false; // a bar on standard error
    // Each picture read back from its bytes before it is written
    // (VerifiedPicture.h): a line whose picture does not give its text fails
    // and leaves no file. PNG and BMP only; the summary tells the cost.
    bool Verify = false;
    TWorkerStarter StartWorker; // empty: std::thread
};

// Returns the exit status: 0 when every line gave a picture, else 1. Each
// failing line is reported on standard error with its number, in line order,
// while the batch runs (BatchReport.h), and the count of failed lines at the
// end; a line short of memory fails alone, and the batch never aborts. A line
// whose -e mode left characters out is made, with a note (LeftOutNote.h).
// Raises std::runtime_error when the list cannot be opened or the folder
// cannot be made, before any picture is written.
int RunBatch(const QRCodeGenerator::TQCodeGenerator& settings, const TBatchJob& job);

} // namespace Tessera::Tool
