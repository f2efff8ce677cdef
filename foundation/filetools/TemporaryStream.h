#pragma once
// TTemporaryStream: a buffered stream that keeps its data in memory (up to
// MaxBufferSize, 4 MiB) and spills into a temporary file of its own only when
// the data no longer fits. The file is created exclusively in the given
// folder (the temporary folder when none is given) under a name from the
// temporary-name list, and deleted when the stream is destroyed. Nothing is
// written back on destruction: the data lives only as long as the stream.

#include <string>

#include "foundation/filetools/BufferedStream.h"

namespace Varno::Common::FileTools {

class TTemporaryStream : public TBufferedStream {
public:
    // path: the folder for the file; empty for the temporary folder (which
    // is determined here and may raise "Temporary folder \"%s\" is unaccessible.").
    explicit TTemporaryStream(const std::u16string& path = std::u16string());
    ~TTemporaryStream() override;

    // The file once created, else empty.
    const std::u16string& GetFileName() const noexcept { return FFileName; }
    const std::u16string& GetPath() const noexcept { return FPath; }

protected:
    // Creates the temporary file when there is no underlying stream yet.
    void EnsureStream() override;

private:
    std::u16string FPath;
    std::u16string FFileName;
};

} // namespace Varno::Common::FileTools
