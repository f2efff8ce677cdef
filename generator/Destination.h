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

// A file, through the atomic save (AtomicFileSave.cpp): missing folders are
// created, the picture goes to a new temporary file beside the target, which
// replaces the target on Commit. Without a commit (a failure) the temporary
// file is removed and the target is untouched.
// Where the system has unnamed files (Linux O_TMPFILE), the picture is written
// to one and linked under the target's name when the target does not exist:
// one folder update instead of two, and nothing left over after a crash.
// A name without a folder part is a file in the current directory.
//
// What the name holds is looked at the way opening it for writing would (see
// IFileSystem::OpenWriteTarget), and refused where that would be; with an
// unnamed file only once the picture is complete and the name is taken.
// - a regular file is replaced by a complete new one in one step (a rename).
//   The new file gets the old one's mode, and its owner and group where the
//   process may set them (on Windows its attributes), and is written through
//   to the disk before it takes the old one's place: after a crash or a power
//   loss the name holds the old picture or the new one, whole. A new file
//   (no old one) gets no such flush.
// - a link is followed; the file it leads to is replaced in its own folder
//   and the link stays as it is.
// - a device, FIFO or socket is written directly, with no temporary file (a
//   FIFO waits for its reader, a socket must be listening for a stream); a
//   reader that leaves early is a write error, never a SIGPIPE.
// - on Windows, a file that another program holds open (with read and write
//   sharing) cannot be renamed over; it is then written in place, as creating
//   it anew would: readers may see the picture half-written, and a failure
//   part-way leaves it so.
//
// Temporary names carry the process id; a save into a folder removes the
// temporary files there whose processes have ended (killed mid-save), at the
// first save into it and then at most once a minute per process.
//
// Open and Commit raise EFCreateError "Cannot create folder \"%s\". %s" for a
// folder that cannot be made (before any file exists) and "Cannot create file
// \"%s\". %s" for a file that cannot be created, refused or put in place;
// writes that fail (the flush to disk included) raise EWriteError "Cannot
// write file \"%s\". %s".
class TFileDestination final : public IDestination {
public:
    explicit TFileDestination(std::filesystem::path fileName);
    // The same over another file system (tests make the operating system fail).
    TFileDestination(std::filesystem::path fileName, Varno::Common::Streams::IFileSystem& fileSystem);
    ~TFileDestination() override;
    Varno::Common::Streams::TStream& Open() override;
    void Commit() override;

    const std::filesystem::path& TemporaryName() const noexcept { return FTemporaryName; }

    // An empty file in a folder beside the pictures, one for each named
    // temporary file in use, so that a later save finds a killed save's file
    // by reading these records alone.
    struct TRecord {
        std::filesystem::path Folder;
        std::filesystem::path Name; // Folder / the temporary file's name
    };

private:
    using IFileSystem = Varno::Common::Streams::IFileSystem;
    // What the name leads to, looked at as opening it for writing would.
    IFileSystem::TWriteTarget LookAtTarget();
    // Opens what the picture is written to for target: the device itself, or
    // a named temporary file in the folder of the file the name leads to.
    void OpenTarget(const IFileSystem::TWriteTarget& target);
    void OpenNamedTemporary(uint32_t rights);
    // create makes a file of a name, or returns false with the system's error code.
    using TCreate = std::function<bool(const std::filesystem::path& name, uint32_t& errorCode)>;
    void CreateNamedTemporary(const TCreate& create);
    // Writes the picture to handle, a file just created (or the device written
    // directly), through a buffered stream (one system call per block); the
    // handle is closed when that fails.
    void AdoptFile(IFileSystem::THandle handle);
    void PutInPlace();
    // The unnamed file takes the name if it is free; true when the picture is in place.
    bool PutUnnamedInPlace();
    // The old file is held open by another program: the picture is copied into
    // it. False when that is refused too, with the refusal's code in errorCode:
    // it names the cause, where Windows says only "access denied" to the rename.
    bool WriteInPlace(uint32_t& errorCode);
    void Discard() noexcept;
    // The temporary file is gone or in place: its name and its record go too.
    void ForgetTemporary() noexcept;

    std::filesystem::path FFileName;
    // The file that gets the picture: FFileName, or the file its link leads to.
    std::filesystem::path FPlace;
    // Where the picture is written: an unnamed file (Linux) that gets its name
    // only when complete, or a named temporary file beside FPlace.
    std::filesystem::path FTemporaryName;
    TRecord FRecord; // FTemporaryName's, when made
    // The picture's buffer; it owns FFile, and drops what it holds unless committed.
    std::unique_ptr<Varno::Common::FileTools::TBufferedStream> FStream;
    Varno::Common::Streams::TFileStream* FFile = nullptr;
    // What the name holds; for an unnamed file, looked at only when the name is taken.
    IFileSystem::TTargetKind FKind = IFileSystem::TTargetKind::Missing;
    IFileSystem::TFileAttributes FAttributes; // of the file replaced
    bool FUnnamed = false;
    bool FCommitted = false;
    IFileSystem& FFileSystem;
};

} // namespace QRCodeGenerator
