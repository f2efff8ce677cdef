// The atomic save, TFileDestination: a picture replaces a file only when it
// is complete. Every binding and tessera-convert write their files through it.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

#include "foundation/core/Raise.h"
#include "foundation/streams/Folders.h"
#include "foundation/streams/PathText.h"
#include "generator/Destination.h"

namespace QRCodeGenerator {

using Varno::Common::FileTools::TBufferedStream;
using Varno::Common::Streams::EFCreateError;
using Varno::Common::Streams::ExpandedPathToUtf8;
using Varno::Common::Streams::fmOpenRead;
using Varno::Common::Streams::fmShareDenyWrite;
using Varno::Common::Streams::IFileSystem;
using Varno::Common::Streams::PathToUtf8;
using Varno::Common::Streams::TFileStream;
using Varno::Common::Streams::Utf8ToPath;
using TTargetKind = IFileSystem::TTargetKind;

namespace {

std::atomic<uint32_t> gTemporaryCounter{0};
constexpr int kTemporaryNameAttempts = 100;
constexpr std::size_t kMaxBaseNameInTemporary = 64;
// ".NAME" then ".~", the process id and a counter (8 hexadecimal digits each), ".tmp".
constexpr std::size_t kTemporarySuffixLength = 2 + 8 + 8 + 4;
// How often one process looks through a folder's records for left-overs of others.
constexpr auto kLeftOverScanInterval = std::chrono::minutes(1);
constexpr std::size_t kMaxRememberedFolders = 1024;
// Beside the pictures, one empty record per named temporary file in use, made
// before the file and removed after it: a later save finds what a killed save
// left by reading the records, never the whole folder. It goes when empty.
constexpr const char* kRecordsFolder = ".tessera-saving";
constexpr int kRecordAttempts = 3; // another save may remove the folder as it is made

// A new file for the picture: never an existing entry, never through a link.
IFileSystem::TOpenRequest NewFileRequest(uint32_t rights) {
    return {IFileSystem::TAccess::Write, IFileSystem::TDisposition::CreateNew, IFileSystem::TShare::Exclusive, rights};
}

std::string CreateFileMessage(const std::filesystem::path& path, IFileSystem& fileSystem, uint32_t errorCode) {
    if (errorCode == 0) return "Cannot create file " + ExpandedPathToUtf8(path);
    return "Cannot create file \"" + ExpandedPathToUtf8(path) + "\". " + fileSystem.ErrorText(errorCode);
}

std::filesystem::path FolderOf(const std::filesystem::path& file) {
    return file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
}

// ".NAME.~PPPPPPPPCCCCCCCC.tmp" beside the target: hidden, easy to tell apart,
// and naming its process. A long name is shortened, never inside a character.
std::filesystem::path TemporaryNameFor(const std::filesystem::path& target, uint32_t processId) {
    std::string base = PathToUtf8(target.filename());
    if (base.size() > kMaxBaseNameInTemporary) {
        std::size_t cut = kMaxBaseNameInTemporary;
        while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
        base.resize(cut);
    }
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".~%08X%08X.tmp", processId, gTemporaryCounter.fetch_add(1));
    return target.parent_path() / Utf8ToPath("." + base + suffix);
}

// The process that made name, when name is one of our temporary names.
std::optional<uint32_t> TemporaryOwner(const std::string& name) {
    if (name.size() < 2 + kTemporarySuffixLength || name[0] != '.') return std::nullopt;
    const std::size_t mark = name.size() - kTemporarySuffixLength;
    if (name.compare(mark, 2, ".~") != 0 || name.compare(name.size() - 4, 4, ".tmp") != 0) return std::nullopt;
    uint32_t processId = 0;
    for (std::size_t i = mark + 2; i < mark + 18; ++i) {
        const char c = name[i];
        uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<uint32_t>(c - '0');
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<uint32_t>(c - 'A' + 10);
        else
            return std::nullopt;
        if (i < mark + 10) processId = processId << 4 | digit;
    }
    return processId;
}

// Whether folder is due for a look (never looked at, or not for a while).
bool ScanDue(const std::filesystem::path& folder) {
    struct TScans {
        std::mutex Lock;
        std::map<std::filesystem::path, std::chrono::steady_clock::time_point> Last;
    };
    static TScans* const scans = new TScans; // saves may still run while the process exits
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> guard(scans->Lock);
    const auto [entry, added] = scans->Last.try_emplace(folder, now);
    if (!added) {
        if (now - entry->second < kLeftOverScanInterval) return false;
        entry->second = now;
    }
    if (scans->Last.size() > kMaxRememberedFolders) {
        for (auto i = scans->Last.begin(); i != scans->Last.end();)
            i = now - i->second >= kLeftOverScanInterval ? scans->Last.erase(i) : std::next(i);
    }
    return true;
}

std::filesystem::path RecordsFolderOf(const std::filesystem::path& temporary) {
    return FolderOf(temporary) / kRecordsFolder;
}

enum class TRecorded { Made, Taken, Unwritable };

// Records that a temporary file of record's name is about to be made. Taken:
// a record of that name is there (left by a dead process of the same id), so
// the name is passed over. Unwritable: the save goes on without a record.
TRecorded MakeRecord(const TFileDestination::TRecord& record, IFileSystem& fileSystem) {
    for (int attempt = 0; attempt < kRecordAttempts; ++attempt) {
        uint32_t error = 0;
        fileSystem.MakeDirectory(record.Folder, error); // mostly not there: the last save removed it
        const IFileSystem::THandle handle = fileSystem.Open(record.Name, NewFileRequest(0600), error);
        if (handle != IFileSystem::InvalidHandle) {
            fileSystem.Close(handle, error);
            return TRecorded::Made;
        }
        if (fileSystem.IsAlreadyExists(error)) return TRecorded::Taken;
    }
    return TRecorded::Unwritable;
}

void DropRecord(const TFileDestination::TRecord& record, IFileSystem& fileSystem) noexcept {
    fileSystem.RemoveFile(record.Name);
    fileSystem.RemoveFolder(record.Folder); // refused while other saves are recorded
}

// Removes the temporary files recorded in folder whose processes have ended
// (a save killed part-way leaves its file and its record). Housekeeping:
// nothing here fails a save, but running out of memory does, as anywhere else.
void RemoveLeftOvers(const std::filesystem::path& folder, IFileSystem& fileSystem) {
    try {
        if (!ScanDue(folder)) return;
        const std::filesystem::path records = folder / kRecordsFolder;
        std::vector<std::filesystem::path> names;
        uint32_t error = 0;
        if (!fileSystem.ListFolder(records, names, error)) return; // no save recorded here
        const uint32_t self = fileSystem.ProcessId();
        for (const std::filesystem::path& name : names) {
            const std::optional<uint32_t> owner = TemporaryOwner(PathToUtf8(name));
            if (!owner || *owner == self || fileSystem.ProcessExists(*owner)) continue;
            fileSystem.RemoveFile(folder / name); // gone already when the save ended before its record
            fileSystem.RemoveFile(records / name);
        }
        fileSystem.RemoveFolder(records);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {}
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
        std::filesystem::path candidate = TemporaryNameFor(FPlace, processId);
        TRecord record{RecordsFolderOf(candidate), {}};
        record.Name = record.Folder / candidate.filename();
        const TRecorded made = MakeRecord(record, FFileSystem);
        if (made == TRecorded::Taken) continue;
        const bool recorded = made == TRecorded::Made;
        uint32_t error = 0;
        if (create(candidate, error)) {
            FTemporaryName.swap(candidate);            // cannot fail: the file exists now and must be found by Discard
            if (recorded) FRecord = std::move(record); // moves, which allocate nothing
            return;
        }
        if (recorded) DropRecord(record, FFileSystem);
        if (!FFileSystem.IsAlreadyExists(error)) Raise(EFCreateError(CreateFileMessage(FFileName, FFileSystem, error)));
    }
    FFileSystem.RemoveFolder(RecordsFolderOf(FPlace)); // made for the records of names that were all taken
    Raise(EFCreateError(CreateFileMessage(FFileName, FFileSystem, 0)));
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

void TFileDestination::OpenNamedTemporary(uint32_t rights) {
    IFileSystem::THandle handle = IFileSystem::InvalidHandle;
    CreateNamedTemporary([&](const std::filesystem::path& name, uint32_t& error) {
        handle = FFileSystem.Open(name, NewFileRequest(rights), error);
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
        Raise(EFCreateError(CreateFileMessage(FFileName, FFileSystem, 0)));
    Varno::Common::Streams::ForceFolders(FFileName.parent_path(), FFileSystem);
    FPlace = FFileName;
    RemoveLeftOvers(FolderOf(FPlace), FFileSystem);

    // An unnamed file needs no look at the name until the name turns out to be
    // taken: a new file costs no more than its link (a look would be a second
    // visit to the folder, which the saves of a batch wait on).
    uint32_t error = 0;
    const IFileSystem::THandle handle = FFileSystem.CreateUnnamedFile(FolderOf(FFileName), 0666, error);
    if (handle != IFileSystem::InvalidHandle) {
        AdoptFile(handle);
        FUnnamed = true;
        return *FStream;
    }
    OpenTarget(LookAtTarget()); // no unnamed files here: a named one, with its own errors
    return *FStream;
}

IFileSystem::TWriteTarget TFileDestination::LookAtTarget() {
    IFileSystem::TWriteTarget target;
    uint32_t error = 0;
    if (!FFileSystem.OpenWriteTarget(FFileName, target, error))
        Raise(EFCreateError(CreateFileMessage(FFileName, FFileSystem, error)));
    return target;
}

void TFileDestination::OpenTarget(const IFileSystem::TWriteTarget& target) {
    FKind = target.Kind;
    if (FKind == TTargetKind::Stream) {
        AdoptFile(target.Handle);
        return;
    }
    FPlace = target.FinalName;
    FAttributes = target.Attributes;
    RemoveLeftOvers(FolderOf(FPlace), FFileSystem);
    // A picture that replaces a file is its owner's alone until it takes that file's mode.
    OpenNamedTemporary(FKind == TTargetKind::File ? 0600 : 0666);
}

bool TFileDestination::PutUnnamedInPlace() {
    uint32_t error = 0;
    if (FFileSystem.LinkUnnamedFile(FFile->GetHandle(), FFileName, error)) {
        try {
            FFile->Close();
        } catch (...) {
            FFileSystem.RemoveFile(FFileName); // the name is ours: there was no file before
            throw;
        }
        return true;
    }
    if (!FFileSystem.IsAlreadyExists(error)) Raise(EFCreateError(CreateFileMessage(FFileName, FFileSystem, error)));

    const IFileSystem::TWriteTarget target = LookAtTarget();
    if (target.Kind != TTargetKind::Stream && target.FinalName == FFileName) {
        FKind = target.Kind; // a file of that name, no link: the usual replacement
        FAttributes = target.Attributes;
        return false;
    }
    // A link or a device: the complete picture is copied to where the name
    // leads, which may be another folder or file system.
    std::unique_ptr<TBufferedStream> picture = std::move(FStream);
    FFile = nullptr;
    FUnnamed = false;
    OpenTarget(target);
    FStream->CopyFrom(*picture, 0);
    picture.reset();
    PutInPlace();
    return true;
}

// The complete picture takes the target's place: by a link when there was no
// file, else by a rename over it; a device is just closed.
void TFileDestination::PutInPlace() {
    FStream->ReleaseBuffer(); // the whole picture goes to the file
    if (FUnnamed && PutUnnamedInPlace()) return;
    if (FKind == TTargetKind::Stream) {
        FFile->Close();
        return;
    }
    uint32_t error = 0;
    const IFileSystem::THandle handle = FFile->GetHandle();
    if (FKind == TTargetKind::File) {
        if (!FFileSystem.SetAttributes(handle, FAttributes, error))
            Raise(EFCreateError(CreateFileMessage(FFileName, FFileSystem, error)));
        FFile->SyncToDisk(); // on the disk before it takes the old picture's place
    }
    if (FUnnamed) { // a file is there: link under a temporary name, then replace it in one step
        CreateNamedTemporary([&](const std::filesystem::path& name, uint32_t& linkError) {
            return FFileSystem.LinkUnnamedFile(handle, name, linkError);
        });
    }
    FFile->Close();
    if (FFileSystem.Rename(FTemporaryName, FPlace, error)) {
        ForgetTemporary();
        return;
    }
    if (FKind == TTargetKind::File && FFileSystem.IsInUse(error) && WriteInPlace(error)) return;
    Raise(EFCreateError(CreateFileMessage(FFileName, FFileSystem, error)));
}

bool TFileDestination::WriteInPlace(uint32_t& errorCode) {
    const IFileSystem::TOpenRequest request{IFileSystem::TAccess::Write, IFileSystem::TDisposition::OpenExisting,
                                            IFileSystem::TShare::DenyNone, 0};
    std::filesystem::path displayName = FFileName; // made before the file is open: the stream takes it without failing
    const IFileSystem::THandle handle = FFileSystem.Open(FPlace, request, errorCode);
    if (handle == IFileSystem::InvalidHandle) return false; // refused for more than being in use
    TFileStream target(handle, std::move(displayName), FFileSystem);
    {
        TFileStream picture(FTemporaryName, fmOpenRead | fmShareDenyWrite, 0, FFileSystem);
        target.CopyFrom(picture, 0);
    }
    target.SetSize(target.GetPosition()); // as a file made anew: nothing of the old one after the picture
    target.SyncToDisk();
    target.Close();
    FFileSystem.RemoveFile(FTemporaryName);
    ForgetTemporary();
    return true;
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
        ForgetTemporary();
    }
}

void TFileDestination::ForgetTemporary() noexcept {
    FTemporaryName.clear();
    if (FRecord.Name.empty()) return;
    DropRecord(FRecord, FFileSystem);
    FRecord.Name.clear();
}

} // namespace QRCodeGenerator
