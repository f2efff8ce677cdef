// TFileDestination: a picture replaces a file only when it is complete.

#include <atomic>
#include <cstdio>

#include "generator/Destination.h"
#include "generator/PictureFileStream.h"
#include "generator/TextConversion.h"

namespace QRCodeGenerator {

using Varno::Common::Streams::EFCreateError;

namespace {

std::atomic<uint32_t> gTemporaryCounter{0};
constexpr int kTemporaryNameAttempts = 100;
constexpr std::size_t kMaxBaseNameInTemporary = 64;

std::string DisplayName(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return PathToUtf8(error ? path : absolute);
}

std::string CreateFileMessage(const std::filesystem::path& path, Platform::IFileSystem& fileSystem,
                              uint32_t errorCode) {
    if (errorCode == 0) return "Cannot create file " + DisplayName(path);
    return "Cannot create file \"" + DisplayName(path) + "\". " + fileSystem.ErrorText(errorCode);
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
    : TFileDestination(std::move(fileName), Platform::SystemFileSystem()) {}

TFileDestination::TFileDestination(std::filesystem::path fileName, Platform::IFileSystem& fileSystem)
    : FFileName(std::move(fileName)), FFileSystem(fileSystem) {}

TFileDestination::~TFileDestination() {
    if (!FCommitted) Discard();
}

void TFileDestination::CreateFolder(const std::filesystem::path& folder) {
    if (folder.empty() || FFileSystem.IsDirectory(folder)) return;
    const std::filesystem::path parent = folder.parent_path();
    if (!parent.empty() && parent != folder) CreateFolder(parent); // top level first
    const uint32_t error = FFileSystem.MakeDirectory(folder);
    // Another process may have made it meanwhile; anything else that is not a folder fails.
    if (error != 0 && !(FFileSystem.IsAlreadyExists(error) && FFileSystem.IsDirectory(folder)))
        throw EFCreateError("Cannot create folder \"" + DisplayName(folder) + "\". " + FFileSystem.ErrorText(error));
}

// Tries fresh temporary names until create makes one (names taken by others are passed over).
void TFileDestination::CreateNamedTemporary(const std::function<uint32_t(const std::filesystem::path&)>& create) {
    const uint32_t processId = FFileSystem.ProcessId();
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        const std::filesystem::path candidate = TemporaryNameFor(FFileName, processId);
        const uint32_t error = create(candidate);
        if (error == 0) {
            FTemporaryName = candidate;
            return;
        }
        if (!FFileSystem.IsAlreadyExists(error)) throw EFCreateError(CreateFileMessage(FFileName, FFileSystem, error));
    }
    throw EFCreateError(CreateFileMessage(FFileName, FFileSystem, 0));
}

void TFileDestination::OpenNamedTemporary() {
    Platform::TFileHandle handle = Platform::kInvalidFileHandle;
    CreateNamedTemporary([&](const std::filesystem::path& name) { return FFileSystem.CreateNewFile(name, handle); });
    try {
        FStream = std::make_unique<TPictureFileStream>(FFileSystem, handle, FFileName);
    } catch (...) {
        FFileSystem.Close(handle);
        Discard();
        throw;
    }
}

Varno::Common::Streams::TStream& TFileDestination::Open() {
    if (FStream) return *FStream;
    if (FFileName.empty() || !FFileName.has_filename())
        throw EFCreateError(CreateFileMessage(FFileName, FFileSystem, 0));
    CreateFolder(FFileName.parent_path());

    const std::filesystem::path folder = FFileName.parent_path().empty() ? "." : FFileName.parent_path();
    Platform::TFileHandle handle = Platform::kInvalidFileHandle;
    if (FFileSystem.CreateAnonymousFile(folder, handle) == 0) {
        try {
            FStream = std::make_unique<TPictureFileStream>(FFileSystem, handle, FFileName);
        } catch (...) {
            FFileSystem.Close(handle);
            throw;
        }
        FAnonymous = true;
        return *FStream;
    }
    OpenNamedTemporary(); // no unnamed files here: a named one, with its own errors
    return *FStream;
}

// The complete picture takes the target's name: by a link when the target does
// not exist yet, else (and for named temporary files) by a rename over it.
void TFileDestination::PutInPlace() {
    if (FAnonymous) {
        FStream->Flush();
        const Platform::TFileHandle handle = FStream->Handle();
        const uint32_t error = FFileSystem.LinkAnonymousFile(handle, FFileName);
        if (error == 0) {
            try {
                FStream->Close();
            } catch (...) {
                FFileSystem.RemoveFile(FFileName); // the name is ours: there was no file before
                throw;
            }
            return;
        }
        if (!FFileSystem.IsAlreadyExists(error)) throw EFCreateError(CreateFileMessage(FFileName, FFileSystem, error));
        // The target exists: link under a temporary name, then replace it in one step.
        CreateNamedTemporary(
            [&](const std::filesystem::path& name) { return FFileSystem.LinkAnonymousFile(handle, name); });
    }
    FStream->Close();
    const uint32_t error = FFileSystem.Rename(FTemporaryName, FFileName);
    if (error != 0) throw EFCreateError(CreateFileMessage(FFileName, FFileSystem, error));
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
    FCommitted = true;
}

void TFileDestination::Discard() noexcept {
    FStream.reset(); // closes the file if it is still open; an unnamed file vanishes with it
    if (!FTemporaryName.empty()) {
        FFileSystem.RemoveFile(FTemporaryName);
        FTemporaryName.clear();
    }
}

} // namespace QRCodeGenerator
