#pragma once
// A file system for tests: the real one, except for the failures a test asks for.

#include <cerrno>
#include <optional>

#include "foundation/streams/FileSystem.h"

namespace Varno::Common::Streams::Testing {

class TFailingFileSystem final : public IFileSystem {
public:
    std::optional<uint32_t> OpenError;  // refuse every open with this code
    std::optional<uint32_t> ReadError;  // fail every read with this code
    int64_t DiskSpace = -1;             // bytes the disk takes before ENOSPC; -1 unlimited
    int32_t MaxPiece = 0;               // > 0: the system takes writes in pieces of at most this

    THandle Open(const std::filesystem::path& name, const TOpenRequest& request, uint32_t& errorCode) override {
        if (OpenError) {
            errorCode = *OpenError;
            return InvalidHandle;
        }
        return SystemFileSystem().Open(name, request, errorCode);
    }
    int64_t Read(THandle h, void* buffer, int32_t count, uint32_t& errorCode) override {
        if (ReadError) {
            errorCode = *ReadError;
            return -1;
        }
        return SystemFileSystem().Read(h, buffer, count, errorCode);
    }
    int64_t Write(THandle h, const void* buffer, int32_t count, uint32_t& errorCode) override {
        if (MaxPiece > 0 && count > MaxPiece) count = MaxPiece;
        if (DiskSpace >= 0) {
            if (DiskSpace == 0) {
                errorCode = ENOSPC;
                return -1;
            }
            if (count > DiskSpace) count = static_cast<int32_t>(DiskSpace);
        }
        const int64_t n = SystemFileSystem().Write(h, buffer, count, errorCode);
        if (n > 0 && DiskSpace >= 0) DiskSpace -= n;
        return n;
    }
    int64_t Seek(THandle h, int64_t offset, TSeekOrigin origin, uint32_t& errorCode) override {
        return SystemFileSystem().Seek(h, offset, origin, errorCode);
    }
    bool Truncate(THandle h, int64_t size, uint32_t& errorCode) override {
        return SystemFileSystem().Truncate(h, size, errorCode);
    }
    void Close(THandle h) noexcept override { SystemFileSystem().Close(h); }
    std::string ErrorText(uint32_t code) override { return SystemFileSystem().ErrorText(code); }
};

} // namespace Varno::Common::Streams::Testing
