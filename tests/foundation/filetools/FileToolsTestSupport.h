#pragma once
// Fixtures for the FileTools tests: a platform that stages a process (its
// id, temporary folder, environment and modules) and can make the system
// fail, and the scratch folder's name as the module writes folders.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "DebugMessageCapture.h"
#include "FailingFileSystem.h"
#include "ScratchFolder.h"
#include "foundation/filetools/FileToolsPlatform.h"
#include "foundation/filetools/TemporaryFiles.h"
#include "foundation/streams/FileSystem.h"
#include "foundation/strings/Utf16.h"

namespace TesseraTest {

using Varno::Common::FileTools::IFileToolsPlatform;
using Varno::Common::FileTools::SystemFileToolsPlatform;
using Varno::Common::FileTools::TModuleHandle;
using Varno::Common::FileTools::TVersionResource;
using Varno::Common::Streams::IFileSystem;

inline std::u16string U16(const std::string& utf8) { return Varno::Common::Strings::Utf8ToUtf16Lenient(utf8); }
inline std::u16string U16(const std::filesystem::path& path) { return U16(path.string()); }
inline std::string U8(const std::u16string& text) { return Varno::Common::Strings::Utf16ToUtf8(text); }

// The file calls of a staged process: the process id it was given, a record
// of the files it created exclusively and removed, and the rest passed on to
// the system under it.
class TStagedFileSystem final : public IFileSystem {
public:
    std::optional<uint32_t> Pid;
    // The system under it: the real one, failing on request (ExistingNames:
    // "someone was quicker" for the next N exclusive creations).
    TFailingFileSystem Failures;
    // Another system under it, in place of Failures.
    IFileSystem* Under = nullptr;
    std::vector<std::u16string> CreatedFiles;
    std::vector<std::u16string> RemovedFiles;

    THandle Open(const std::filesystem::path& name, const TOpenRequest& request, uint32_t& errorCode) override {
        const THandle handle = Next().Open(name, request, errorCode);
        if (handle != InvalidHandle && request.Disposition == TDisposition::CreateNew) Record(CreatedFiles, name);
        return handle;
    }
    bool RemoveFile(const std::filesystem::path& path) override {
        Record(RemovedFiles, path);
        return Next().RemoveFile(path);
    }
    bool RemoveFolder(const std::filesystem::path& path) override { return Next().RemoveFolder(path); }
    uint32_t ProcessId() override { return Pid ? *Pid : Next().ProcessId(); }

    int64_t Read(THandle handle, void* buffer, int32_t count, uint32_t& errorCode) override {
        return Next().Read(handle, buffer, count, errorCode);
    }
    int64_t Write(THandle handle, const void* buffer, int32_t count, uint32_t& errorCode) override {
        return Next().Write(handle, buffer, count, errorCode);
    }
    int64_t Seek(THandle handle, int64_t offset, Varno::Common::Streams::TSeekOrigin origin,
                 uint32_t& errorCode) override {
        return Next().Seek(handle, offset, origin, errorCode);
    }
    bool Truncate(THandle handle, int64_t size, uint32_t& errorCode) override {
        return Next().Truncate(handle, size, errorCode);
    }
    bool Close(THandle handle, uint32_t& errorCode) noexcept override { return Next().Close(handle, errorCode); }
    THandle CreateUnnamedFile(const std::filesystem::path& folder, uint32_t rights, uint32_t& errorCode) override {
        return Next().CreateUnnamedFile(folder, rights, errorCode);
    }
    bool OpenWriteTarget(const std::filesystem::path& name, TWriteTarget& target, uint32_t& errorCode) override {
        return Next().OpenWriteTarget(name, target, errorCode);
    }
    bool SetAttributes(THandle handle, const TFileAttributes& attributes, uint32_t& errorCode) override {
        return Next().SetAttributes(handle, attributes, errorCode);
    }
    bool SyncToDisk(THandle handle, uint32_t& errorCode) override { return Next().SyncToDisk(handle, errorCode); }
    bool ListFolder(const std::filesystem::path& folder, std::vector<std::filesystem::path>& names,
                    uint32_t& errorCode) override {
        return Next().ListFolder(folder, names, errorCode);
    }
    bool IsInUse(uint32_t errorCode) override { return Next().IsInUse(errorCode); }
    bool ProcessExists(uint32_t processId) override { return Next().ProcessExists(processId); }
    bool LinkUnnamedFile(THandle handle, const std::filesystem::path& name, uint32_t& errorCode) override {
        return Next().LinkUnnamedFile(handle, name, errorCode);
    }
    bool IsDirectory(const std::filesystem::path& path) override { return Next().IsDirectory(path); }
    bool MakeDirectory(const std::filesystem::path& path, uint32_t& errorCode) override {
        return Next().MakeDirectory(path, errorCode);
    }
    bool Rename(const std::filesystem::path& source, const std::filesystem::path& target,
                uint32_t& errorCode) override {
        return Next().Rename(source, target, errorCode);
    }
    bool IsAlreadyExists(uint32_t errorCode) override { return Next().IsAlreadyExists(errorCode); }
    std::string ErrorText(uint32_t errorCode) override { return Next().ErrorText(errorCode); }

private:
    // The module calls the file system from any thread; the records are shared.
    void Record(std::vector<std::u16string>& records, const std::filesystem::path& path) {
        std::lock_guard<std::mutex> guard(FRecordLock);
        records.push_back(U16(path));
    }

    IFileSystem& Next() { return Under != nullptr ? *Under : Failures; }

    std::mutex FRecordLock;
};

// Everything goes to the real system unless a field says otherwise.
class TStagedPlatform : public IFileToolsPlatform {
public:
    std::optional<std::u16string> TemporaryPath;
    // Environment variables; a name mapped to nullopt is unset.
    std::map<std::u16string, std::optional<std::u16string>> Environment;
    std::optional<std::u16string> Executable;
    std::optional<std::u16string> Module;
    std::optional<bool> IsLibrary;
    std::optional<std::vector<std::u16string>> LoadedModules;
    std::map<std::u16string, TVersionResource> VersionResources;
    // Every path asked about with FileExists, in order.
    std::vector<std::u16string> Probed;
    // The module's file calls.
    TStagedFileSystem Files;

    IFileToolsPlatform& System() { return SystemFileToolsPlatform(); }

    std::u16string SystemTemporaryPath() override {
        return TemporaryPath ? *TemporaryPath : System().SystemTemporaryPath();
    }
    bool FileExists(const std::u16string& path) override {
        {
            std::lock_guard<std::mutex> guard(FRecordLock);
            Probed.push_back(path);
        }
        return System().FileExists(path);
    }
    bool PathExists(const std::u16string& path) override { return System().PathExists(path); }
    IFileSystem& FileSystem() override { return Files; }
    std::optional<std::u16string> EnvironmentVariable(const std::u16string& name) override {
        const auto found = Environment.find(name);
        if (found != Environment.end()) return found->second;
        return System().EnvironmentVariable(name);
    }
    std::u16string ExecutablePath() override { return Executable ? *Executable : System().ExecutablePath(); }
    std::u16string ModulePath() override { return Module ? *Module : System().ModulePath(); }
    bool ModuleIsLibrary() override { return IsLibrary ? *IsLibrary : System().ModuleIsLibrary(); }
    TModuleHandle ModuleHandle() override { return System().ModuleHandle(); }
    std::vector<std::u16string> LoadedModulePaths() override {
        return LoadedModules ? *LoadedModules : System().LoadedModulePaths();
    }
    std::u16string LongPathName(const std::u16string& path) override { return System().LongPathName(path); }
    std::optional<TVersionResource> ReadVersionResource(const std::u16string& fileName) override {
        const auto found = VersionResources.find(fileName);
        if (found != VersionResources.end()) return found->second;
        return System().ReadVersionResource(fileName);
    }
    std::optional<std::string> ReadRealVersionInfo(TModuleHandle module) override {
        return System().ReadRealVersionInfo(module);
    }

private:
    // The module calls the platform from any thread; the records are shared.
    std::mutex FRecordLock;
};

// Installs a staged platform for one test and puts the module back in its
// unloaded state around it.
class TPlatformScope {
public:
    TPlatformScope() {
        Varno::Common::FileTools::Finalize();
        FPrevious = Varno::Common::FileTools::SetFileToolsPlatform(&Platform);
    }
    ~TPlatformScope() {
        Varno::Common::FileTools::Finalize();
        Varno::Common::FileTools::SetFileToolsPlatform(FPrevious);
    }
    TStagedPlatform Platform;

private:
    IFileToolsPlatform* FPrevious = nullptr;
};

// A scratch folder with a trailing delimiter, as the module hands folders out.
inline std::u16string FolderOf(const TScratchFolder& scratch) { return U16(scratch.Path().string() + "/"); }

} // namespace TesseraTest
