#pragma once
// Batch mode: one text per line of a file, one picture per line, on several
// worker threads, each with its own generator (generators share nothing).

#include <string>

#include "CommandLine.h"
#include "generator/QCodeGenerator.h"

namespace Tessera::Tool {

struct TBatchJob {
    std::string ListFile;   // "-" = standard input
    std::string Folder;     // pictures go to Folder/N.ext for line N (from 1)
    TOutputType Type = TOutputType::Png;
    unsigned Workers = 1;
    bool ShowProgress = false; // a bar on standard error
};

// Returns the exit status: 0 when every line gave a picture, else 1 (each
// failing line is reported on standard error with its number).
int RunBatch(const QRCodeGenerator::TQCodeGenerator& settings, const TBatchJob& job);

} // namespace Tessera::Tool
