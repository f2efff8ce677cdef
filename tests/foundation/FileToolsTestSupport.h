#pragma once
// Fixtures for the FileTools tests: a platform that stages a process (its
// id, temporary folder, environment and modules) and can make the system
// fail, a capture of debug messages, and a scratch folder.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/DebugMessage.h"
#include "foundation/filetools/FileToolsPlatform.h"
#include "foundation/filetools/TemporaryFiles.h"
#include "foundation/strings/Utf16.h"

namespace TesseraTest {

using Varno::Common::FileTools::IFileToolsPlatform;
using Varno::Common::FileTools::SystemFileToolsPlatform;
using Varno::Common::FileTools::TModuleHandle;
using Varno::Common::FileTools::TVersionResource;

inline std::u16string U16(const std::string& utf8) { return Varno::Common::Strings::Utf8ToUtf16(utf8); }
inline std::u16string U16(const std::filesystem::path& path) { return U16(path.string()); }
inline std::string U8(const std::u16string& text) { return Varno::Common::Strings::Utf16ToUtf8(text); }

// Everything goes to the real system unless a field says otherwise.
class TStagedPlatform : public IFileToolsPlatform {
public:
    std::optional<uint32_t> Pid;
    std::optional<std::u16string> TemporaryPath;
    // Environment variables; a name mapped to nullopt is unset.
    std::map<std::u16string, std::optional<std::u16string>> Environment;
    std::optional<std::u16string> Executable;
    std::optional<std::u16string> Module;
    std::optional<bool> IsLibrary;
    std::optional<std::vector<std::u16string>> LoadedModules;
    std::map<std::u16string, TVersionResource> VersionResources;
    // CreateNewFile answers with this error code for the next N calls (EEXIST: "someone was quicker").
    int FailCreates = 0;
    uint32_t FailCreateError = 17; // EEXIST
    std::vector<std::u16string> CreatedFiles;
    std::vector<std::u16string> RemovedFiles;
    // Every path asked about with FileExists, in order.
    std::vector<std::u16string> Probed;

    IFileToolsPlatform& System() { return SystemFileToolsPlatform(); }

    uint32_t ProcessId() override { return Pid ? *Pid : System().ProcessId(); }
    std::u16string SystemTemporaryPath() override { return TemporaryPath ? *TemporaryPath : System().SystemTemporaryPath(); }
    void ForceFolders(const std::u16string& folder) override { System().ForceFolders(folder); }
    bool FileExists(const std::u16string& path) override {
        {
            std::lock_guard<std::mutex> guard(FRecordLock);
            Probed.push_back(path);
        }
        return System().FileExists(path);
    }
    bool FolderExists(const std::u16string& path) override { return System().FolderExists(path); }
    bool PathExists(const std::u16string& path) override { return System().PathExists(path); }
    uint32_t CreateNewFile(const std::u16string& path) override {
        std::lock_guard<std::mutex> guard(FRecordLock);
        if (FailCreates > 0) {
            --FailCreates;
            return FailCreateError;
        }
        const uint32_t error = System().CreateNewFile(path);
        if (error == 0) CreatedFiles.push_back(path);
        return error;
    }
    bool RemoveFile(const std::u16string& path) override {
        {
            std::lock_guard<std::mutex> guard(FRecordLock);
            RemovedFiles.push_back(path);
        }
        return System().RemoveFile(path);
    }
    Varno::Common::Streams::IFileSystem& FileSystem() override {
        return FileSystemOverride != nullptr ? *FileSystemOverride : System().FileSystem();
    }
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
    std::string ErrorText(uint32_t errorCode) override { return System().ErrorText(errorCode); }

    Varno::Common::Streams::IFileSystem* FileSystemOverride = nullptr;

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

struct TDebugMessage {
    int32_t Kind;
    std::u16string Title;
    std::u16string Text;
};

// Collects every debug message sent while it lives.
class TDebugMessageCapture {
public:
    TDebugMessageCapture() {
        FPrevious = Varno::Common::DebugTools::SetDebugMessageSink(
            [this](int32_t kind, const std::u16string& title, const std::u16string& text) {
                std::lock_guard<std::mutex> guard(FLock);
                FMessages.push_back({kind, title, text});
            });
    }
    ~TDebugMessageCapture() { Varno::Common::DebugTools::SetDebugMessageSink(FPrevious); }
    std::vector<TDebugMessage> Messages() {
        std::lock_guard<std::mutex> guard(FLock);
        return FMessages;
    }
    std::vector<TDebugMessage> OfKind(int32_t kind) {
        std::vector<TDebugMessage> out;
        for (const TDebugMessage& m : Messages())
            if (m.Kind == kind) out.push_back(m);
        return out;
    }

private:
    std::mutex FLock;
    std::vector<TDebugMessage> FMessages;
    Varno::Common::DebugTools::TDebugMessageSink FPrevious;
};

// A fresh folder under the system's temporary folder, removed with everything in it.
class TScratchFolder {
public:
    TScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tessera-filetools-XXXXXX").string();
        FPath = std::filesystem::path(::mkdtemp(pattern.data()));
    }
    ~TScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(FPath, ec);
    }
    const std::filesystem::path& Path() const { return FPath; }
    // The folder with a trailing delimiter, as the module hands folders out.
    std::u16string Folder() const { return U16(FPath.string() + "/"); }
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(FPath)) names.push_back(entry.path().filename().string());
        return names;
    }

private:
    std::filesystem::path FPath;
};

} // namespace TesseraTest
