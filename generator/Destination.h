#pragma once
// Where a saved picture goes. A destination is opened only after the picture
// has been rendered, and committed only after it has been written whole.

#include <filesystem>
#include <memory>

#include "foundation/streams/Stream.h"

namespace QRCodeGenerator {

class IDestination {
public:
    virtual ~IDestination() = default;
    // The stream to write the picture to, at its current position.
    virtual Varno::Common::Streams::TStream& Open() = 0;
    // The picture is complete: a file destination now replaces the old file.
    virtual void Commit() = 0;
};

// A caller's stream: written at its current position, never truncated.
class TStreamDestination final : public IDestination {
public:
    explicit TStreamDestination(Varno::Common::Streams::TStream& stream) : FStream(stream) {}
    Varno::Common::Streams::TStream& Open() override { return FStream; }
    void Commit() override {}

private:
    Varno::Common::Streams::TStream& FStream;
};

// A file: missing folders are created, the picture goes to a new temporary file
// beside the target, which is renamed over the target on Commit. Without a
// commit (a failure) the temporary file is removed and the target is untouched.
class TFileDestination final : public IDestination {
public:
    explicit TFileDestination(std::filesystem::path fileName);
    ~TFileDestination() override;
    Varno::Common::Streams::TStream& Open() override;
    void Commit() override;

private:
    std::filesystem::path FFileName;
    std::filesystem::path FTemporaryName;
    std::unique_ptr<Varno::Common::Streams::TStream> FStream;
    bool FCommitted = false;
};

} // namespace QRCodeGenerator
