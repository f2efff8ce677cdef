/*
 * Passes file operations through to the system's implementation, but lets a test inject an error
 * before or after the real call. Error switches hold a system error code, with 0 meaning that the
 * real call decides. Written and WriteCalls add up over the object's whole life, so the write
 * limit covers all handles together and a fresh count needs a fresh object.
 */
#pragma once
// The real file system with failures the test switches on: folders refused,
// names taken, the disk full after N bytes, close or rename refused.

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "generator/platform/FileSystem.h"

namespace TesseraTest {

namespace fs = std::filesystem;
using namespace QRCodeGenerator;

class TFailingFileSystem final : public Platform::IFileSystem {
public:
    Platform::IFileSystem& Real = Platform::SystemFileSystem();
    uint32_t MakeDirectoryError = 0;
    uint32_t CreateError = 0;
    int ExistingNames = 0;          // the first N names "exist"
    std::size_t WriteLimit = SIZE_MAX; // bytes accepted before the disk is "full"
    uint32_t RenameError = 0;
    uint32_t CloseError = 0;
    bool AnonymousFiles = true;     // false: as on a system without unnamed files
    uint32_t LinkError = 0;
    std::size_t Written = 0;
    int WriteCalls = 0;

    bool IsDirectory(const fs::path& path) override { return Real.IsDirectory(path); }
    uint32_t MakeDirectory(const fs::path& path) override {
        return MakeDirectoryError ? MakeDirectoryError : Real.MakeDirectory(path);
    }
    uint32_t CreateNewFile(const fs::path& path, Platform::TFileHandle& handle) override {
        // Taken names come before CreateError and leave the handle unset. With ExistingNames at 2,
        // two calls return EEXIST and the third goes on to the next line.
        if (ExistingNames > 0) return --ExistingNames, EEXIST;
        return CreateError ? CreateError : Real.CreateNewFile(path, handle);
    }
    uint32_t CreateAnonymousFile(const fs::path& folder, Platform::TFileHandle& handle) override {
        if (!AnonymousFiles) return ENOTSUP;
        return CreateError ? CreateError : Real.CreateAnonymousFile(folder, handle);
    }
    uint32_t LinkAnonymousFile(Platform::TFileHandle handle, const fs::path& name) override {
        return LinkError ? LinkError : Real.LinkAnonymousFile(handle, name);
    }
    uint32_t Write(Platform::TFileHandle handle, const void* buffer, std::size_t count, std::size_t& written) override {
        ++WriteCalls;
        if (Written >= WriteLimit) return written = 0, ENOSPC;
        // A write that crosses the limit is shortened, not refused: with a limit of 10 and 6 bytes
        // written, a request for 8 passes on 4. The next call then gets ENOSPC with written set to
        // 0.
        count = std::min(count, WriteLimit - Written);
        const uint32_t error = Real.Write(handle, buffer, count, written);
        Written += written;
        return error;
    }
    uint32_t Seek(Platform::TFileHandle handle, int64_t offset, int origin, int64_t& position) override {
        return Real.Seek(handle, offset, origin, position);
    }
    uint32_t Close(Platform::TFileHandle handle) override {
        // The real handle is closed even when a failure is to be reported, so an injected error
        // leaks no descriptor.
        const uint32_t error = Real.Close(handle);
        return CloseError ? CloseError : error;
    }
    uint32_t Rename(const fs::path& source, const fs::path& target) override {
        return RenameError ? RenameError : Real.Rename(source, target);
    }
    uint32_t RemoveFile(const fs::path& path) override { return Real.RemoveFile(path); }
    bool IsAlreadyExists(uint32_t errorCode) override { return Real.IsAlreadyExists(errorCode); }
    std::string ErrorText(uint32_t errorCode) override { return Real.ErrorText(errorCode); }
    uint32_t ProcessId() override { return Real.ProcessId(); }
};


} // namespace TesseraTest
