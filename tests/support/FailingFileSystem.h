#pragma once
// A file system for tests: the real one, except for the failures a test asks
// for (opens refused, names taken, a full disk, close, link, rename or the
// flush to disk refused, a target in use).

#include <cstdint>
#include <optional>

#include "foundation/streams/FileSystem.h"

namespace TesseraTest {

class TFailingFileSystem : public Varno::Common::Streams::IFileSystem {
public:
    std::optional<uint32_t> OpenError;         // refuse every open and every unnamed file with this code
    std::optional<uint32_t> OpenExistingError; // refuse every open of an existing file (no creation) with this code
    std::optional<uint32_t> ReadError;         // fail every read with this code
    int ExistingNames = 0;                     // the next N exclusive creations find the name taken
    int64_t DiskSpace = -1;                    // bytes the disk takes before ENOSPC; -1 unlimited
    int32_t MaxPiece = 0;                      // > 0: the system takes writes in pieces of at most this
    uint32_t CloseError = 0;                   // close reports this (the file is closed all the same)
    bool UnnamedFiles = true;                  // false: as on a system without unnamed files
    uint32_t LinkError = 0;
    uint32_t MakeDirectoryError = 0;
    uint32_t RenameError = 0;
    uint32_t InUseError = 0; // IsInUse says yes to this code (as Windows does for a file held open)
    uint32_t SyncError = 0;  // the flush to disk reports this
    int WriteCalls = 0;
    int64_t ListedEntries = 0; // names that folder listings returned, all folders together
    int SyncCalls = 0;

    THandle Open(const std::filesystem::path& name, const TOpenRequest& request, uint32_t& errorCode) override;
    int64_t Read(THandle handle, void* buffer, int32_t count, uint32_t& errorCode) override;
    int64_t Write(THandle handle, const void* buffer, int32_t count, uint32_t& errorCode) override;
    int64_t Seek(THandle handle, int64_t offset, Varno::Common::Streams::TSeekOrigin origin,
                 uint32_t& errorCode) override;
    bool Truncate(THandle handle, int64_t size, uint32_t& errorCode) override;
    bool Close(THandle handle, uint32_t& errorCode) noexcept override;
    THandle CreateUnnamedFile(const std::filesystem::path& folder, uint32_t rights, uint32_t& errorCode) override;
    bool LinkUnnamedFile(THandle handle, const std::filesystem::path& name, uint32_t& errorCode) override;
    bool OpenWriteTarget(const std::filesystem::path& name, TWriteTarget& target, uint32_t& errorCode) override;
    bool SetAttributes(THandle handle, const TFileAttributes& attributes, uint32_t& errorCode) override;
    bool SyncToDisk(THandle handle, uint32_t& errorCode) override;
    bool IsDirectory(const std::filesystem::path& path) override;
    bool MakeDirectory(const std::filesystem::path& path, uint32_t& errorCode) override;
    bool Rename(const std::filesystem::path& source, const std::filesystem::path& target, uint32_t& errorCode) override;
    bool RemoveFile(const std::filesystem::path& path) override;
    bool RemoveFolder(const std::filesystem::path& path) override;
    bool ListFolder(const std::filesystem::path& folder, std::vector<std::filesystem::path>& names,
                    uint32_t& errorCode) override;
    bool IsAlreadyExists(uint32_t errorCode) override;
    bool IsInUse(uint32_t errorCode) override;
    std::string ErrorText(uint32_t errorCode) override;
    uint32_t ProcessId() override;
    bool ProcessExists(uint32_t processId) override;

private:
    static IFileSystem& Real() { return Varno::Common::Streams::SystemFileSystem(); }
};

} // namespace TesseraTest
