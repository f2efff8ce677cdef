// TFileDestination: a picture replaces a file only when it is complete.

#include <atomic>
#include <cstdio>

#include "foundation/streams/Folders.h"
#include "foundation/streams/PathText.h"
#include "generator/Destination.h"

namespace QRCodeGenerator {

using Varno::Common::FileTools::TBufferedStream;
using Varno::Common::Streams::EFCreateError;
using Varno::Common::Streams::ExpandedPathToUtf8;
using Varno::Common::Streams::IFileSystem;
using Varno::Common::Streams::PathToUtf8;
using Varno::Common::Streams::TFileStream;
using Varno::Common::Streams::Utf8ToPath;

namespace {

std::atomic<uint32_t> gTemporaryCounter{0};
constexpr int kTemporaryNameAttempts = 100;
constexpr std::size_t kMaxBaseNameInTemporary = 64;

// A new file for the picture: never an existing entry, never through a link.
constexpr IFileSystem::TOpenRequest kNewFileRequest{IFileSystem::TAccess::Write, IFileSystem::TDisposition::CreateNew,
                                                    IFileSystem::TShare::Exclusive, 0666};

std::string CreateFileMessage(const std::filesystem::path& path, IFileSystem& fileSystem, uint32_t errorCode) {
    if (errorCode == 0) return "Cannot create file " + ExpandedPathToUtf8(path);
    return "Cannot create file \"" + ExpandedPathToUtf8(path) + "\". " + fileSystem.ErrorText(errorCode);
}

// ".NAME.~PPPPPPPPCCCCCCCC.tmp" beside the target: hidden, and easy to tell apart.
std::filesystem::path TemporaryNameFor(const std::filesystem::path& target, uint32_t processId) {
    std::string base = PathToUtf8(target.filename());
    if (base.size() > kMaxBaseNameInTemporary) base.resize(kMaxBaseNameInTemporary);
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".~%08X%08X.tmp", processId, gTemporaryCounter.fetch_add(1));
    return target.parent_path() / Utf8ToPath("." + base + suffix);
}

} // namespace

TFileDestination::TFileDestination(std::filesystem::path fileName)
    : TFileDestination(std::move(fileName), Varno::Common::Streams::SystemFileSystem()) {}

TFileDestination::TFileDestination(std::filesystem::path fileName, IFileSystem& fileSystem)
    : FFileName(std::move(fileName)), FFileSystem(fileSystem) {}

TFileDestination::~TFileDestination() {
    if (!FCommitted) Discard();
}

// Tries fresh temporary names until create makes one (names taken by others are passed over).
void TFileDestination::CreateNamedTemporary(const TCreate& create) {
    const uint32_t processId = FFileSystem.ProcessId();
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        const std::filesystem::path candidate = TemporaryNameFor(FFileName, processId);
        uint32_t error = 0;
        if (create(candidate, error)) {
            FTemporaryName = candidate;
            return;
        }
        if (!FFileSystem.IsAlreadyExists(error)) throw EFCreateError(CreateFileMessage(FFileName, FFileSystem, error));
    }
    throw EFCreateError(CreateFileMessage(FFileName, FFileSystem, 0));
}

void TFileDestination::AdoptFile(IFileSystem::THandle handle) {
    std::unique_ptr<TFileStream> file;
    try {
        file = std::make_unique<TFileStream>(handle, FFileName, FFileSystem);
    } catch (...) {
        uint32_t ignored = 0;
        FFileSystem.Close(handle, ignored);
        throw;
    }
    TFileStream& adopted = *file; // the stream owns the handle from here on, the buffer the stream
    std::unique_ptr<TBufferedStream> stream = TBufferedStream::OverNewStream(std::move(file));
    stream->SetFlushOnDestroy(false); // only a committed picture reaches the file
    FFile = &adopted;
    FStream = std::move(stream);
}

void TFileDestination::OpenNamedTemporary() {
    IFileSystem::THandle handle = IFileSystem::InvalidHandle;
    CreateNamedTemporary([&](const std::filesystem::path& name, uint32_t& error) {
        handle = FFileSystem.Open(name, kNewFileRequest, error);
        return handle != IFileSystem::InvalidHandle;
    });
    try {
        AdoptFile(handle);
    } catch (...) {
        Discard();
        throw;
    }
}

Varno::Common::Streams::TStream& TFileDestination::Open() {
    if (FStream) return *FStream;
    if (FFileName.empty() || !FFileName.has_filename())
        throw EFCreateError(CreateFileMessage(FFileName, FFileSystem, 0));
    Varno::Common::Streams::ForceFolders(FFileName.parent_path(), FFileSystem);

    const std::filesystem::path folder = FFileName.parent_path().empty() ? "." : FFileName.parent_path();
    uint32_t error = 0;
    const IFileSystem::THandle handle = FFileSystem.CreateUnnamedFile(folder, error);
    if (handle != IFileSystem::InvalidHandle) {
        AdoptFile(handle);
        FUnnamed = true;
        return *FStream;
    }
    OpenNamedTemporary(); // no unnamed files here: a named one, with its own errors
    return *FStream;
}

// The complete picture takes the target's name: by a link when the target does
// not exist yet, else (and for named temporary files) by a rename over it.
void TFileDestination::PutInPlace() {
    uint32_t error = 0;
    FStream->ReleaseBuffer(); // the whole picture goes to the file
    if (FUnnamed) {
        const IFileSystem::THandle handle = FFile->GetHandle();
        if (FFileSystem.LinkUnnamedFile(handle, FFileName, error)) {
            try {
                FFile->Close();
            } catch (...) {
                FFileSystem.RemoveFile(FFileName); // the name is ours: there was no file before
                throw;
            }
            return;
        }
        if (!FFileSystem.IsAlreadyExists(error)) throw EFCreateError(CreateFileMessage(FFileName, FFileSystem, error));
        // The target exists: link under a temporary name, then replace it in one step.
        CreateNamedTemporary([&](const std::filesystem::path& name, uint32_t& linkError) {
            return FFileSystem.LinkUnnamedFile(handle, name, linkError);
        });
    }
    FFile->Close();
    if (!FFileSystem.Rename(FTemporaryName, FFileName, error))
        throw EFCreateError(CreateFileMessage(FFileName, FFileSystem, error));
    FTemporaryName.clear();
}

void TFileDestination::Commit() {
    if (FCommitted) return;
    if (!FStream) Open(); // nothing was written: the target becomes an empty file
    try {
        PutInPlace();
    } catch (...) {
        Discard();
        throw;
    }
    FStream.reset();
    FFile = nullptr;
    FCommitted = true;
}

void TFileDestination::Discard() noexcept {
    FStream.reset(); // drops the buffer and closes the file; an unnamed file vanishes with it
    FFile = nullptr;
    if (!FTemporaryName.empty()) {
        FFileSystem.RemoveFile(FTemporaryName);
        FTemporaryName.clear();
    }
}

} // namespace QRCodeGenerator
