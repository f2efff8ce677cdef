#pragma once
// TStandardOutputStream: the picture written to the process's standard output.

#include <cstdio>

#include "foundation/core/Raise.h"
#include "foundation/streams/Stream.h"

namespace Tessera::Tool {

class TStandardOutputStream final : public Varno::Common::Streams::TStream {
public:
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void* buffer, int32_t count) override {
        if (count <= 0) return 0;
        const std::size_t written = std::fwrite(buffer, 1, static_cast<std::size_t>(count), stdout);
        FPosition += static_cast<int64_t>(written);
        return static_cast<int32_t>(written);
    }
    // Standard output may be a pipe: only the count of bytes written so far is known.
    int64_t Seek(int64_t offset, Varno::Common::Streams::TSeekOrigin origin) override {
        if (offset == 0 && origin == Varno::Common::Streams::TSeekOrigin::soCurrent) return FPosition;
        Raise(Varno::Common::Streams::EStreamError("Standard output cannot seek."));
    }

private:
    int64_t FPosition = 0;
};

} // namespace Tessera::Tool
