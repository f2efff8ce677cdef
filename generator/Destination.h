#pragma once
// Where a saved picture goes. A destination is opened only after the picture
// has been rendered, and committed only after it has been written whole.

#include <filesystem>
#include <functional>
#include <memory>

#include "foundation/filetools/BufferedStream.h"
#include "foundation/streams/FileStream.h"
#include "foundation/streams/FileSystem.h"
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
// Where the system has unnamed files (Linux O_TMPFILE), the picture is written
// to one and linked under the target's name when the target does not exist:
// one folder update instead of two, and nothing left over after a crash.
// A name without a folder part is a file in the current directory.
//
// Open raises EFCreateError "Cannot create folder \"%s\". %s" for a folder that
// cannot be made (before any file exists) and "Cannot create file \"%s\". %s"
// for a file that cannot be created or put in place; writes that fail raise
// EWriteError "Cannot write file \"%s\". %s".
class TFileDestination final : public IDestination {
public:
    explicit TFileDestination(std::filesystem::path fileName);
    // The same over another file system (tests make the operating system fail).
    TFileDestination(std::filesystem::path fileName, Varno::Common::Streams::IFileSystem& fileSystem);
    ~TFileDestination() override;
    Varno::Common::Streams::TStream& Open() override;
    void Commit() override;

    const std::filesystem::path& TemporaryName() const noexcept { return FTemporaryName; }

private:
    void OpenNamedTemporary();
    // create makes a file of a name, or returns false with the system's error code.
    using TCreate = std::function<bool(const std::filesystem::path& name, uint32_t& errorCode)>;
    void CreateNamedTemporary(const TCreate& create);
    // Writes the picture to handle, a file just created, through a buffered
    // stream (one system call per block); the handle is closed when that fails.
    void AdoptFile(Varno::Common::Streams::IFileSystem::THandle handle);
    void PutInPlace();
    void Discard() noexcept;

    std::filesystem::path FFileName;
    // Where the picture is written: an unnamed file (Linux) that gets its name
    // only when complete, or a named temporary file beside the target.
    std::filesystem::path FTemporaryName;
    // The picture's buffer; it owns FFile, and drops what it holds unless committed.
    std::unique_ptr<Varno::Common::FileTools::TBufferedStream> FStream;
    Varno::Common::Streams::TFileStream* FFile = nullptr;
    bool FUnnamed = false;
    bool FCommitted = false;
    Varno::Common::Streams::IFileSystem& FFileSystem;
};

} // namespace QRCodeGenerator
