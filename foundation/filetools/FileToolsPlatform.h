#pragma once
// The seam between Varno.Common.FileTools and the operating system. Every
// system call of the module goes through the current IFileToolsPlatform: the
// real one (POSIX or Win32) unless a test installs its own to make the system
// fail or to stage a process (its id, its modules, its environment). File
// calls (creation, removal, folders, the process id of temporary names) go
// through the file system it hands out; it adds only what that one lacks.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "foundation/streams/FileSystem.h"

namespace Varno::Common::FileTools {

// A loaded module: HMODULE on Windows, the module's load address on POSIX.
using TModuleHandle = void*;

// The version resource of a file, as the system's version API gives it.
struct TVersionResource {
    bool HasFixedInfo = false;               // the fixed file information could be read
    uint32_t FileVersionMS = 0;              // major << 16 | minor
    uint32_t FileVersionLS = 0;              // release << 16 | build
    uint32_t FileFlags = 0;                  // bit 0: debug build
    std::optional<std::u16string> BuildType; // "\StringFileInfo\040904B0\BuildType"
};

class IFileToolsPlatform {
public:
    virtual ~IFileToolsPlatform() = default;

    // The system's temporary folder (GetTempPathW; $TMPDIR or /tmp), with a trailing delimiter.
    virtual std::u16string SystemTemporaryPath() = 0;
    // A file that is no folder (links followed).
    virtual bool FileExists(const std::u16string& path) = 0;
    // Any entry at path, a dangling link included.
    virtual bool PathExists(const std::u16string& path) = 0;
    // The file calls of the module and of the streams it opens.
    virtual Streams::IFileSystem& FileSystem() = 0;

    virtual std::optional<std::u16string> EnvironmentVariable(const std::u16string& name) = 0;
    // Full path of the process's executable.
    virtual std::u16string ExecutablePath() = 0;
    // Full path of the module this code is linked into (the library, or the executable).
    virtual std::u16string ModulePath() = 0;
    virtual bool ModuleIsLibrary() = 0;
    virtual TModuleHandle ModuleHandle() = 0;
    // Full paths of the modules loaded into the process (a module snapshot).
    virtual std::vector<std::u16string> LoadedModulePaths() = 0;
    // GetLongPathNameW / realpath; empty when the call fails.
    virtual std::u16string LongPathName(const std::u16string& path) = 0;

    // The version resource of fileName, none when it has none.
    virtual std::optional<TVersionResource> ReadVersionResource(const std::u16string& fileName) = 0;
    // The bytes of the data resource "REALVERSIONINFO" of module, none when it has none.
    virtual std::optional<std::string> ReadRealVersionInfo(TModuleHandle module) = 0;
};

// The operating system's own calls; lives as long as the process.
IFileToolsPlatform& SystemFileToolsPlatform();
// The platform the module uses now.
IFileToolsPlatform& CurrentFileToolsPlatform();
// Installs platform (null restores the system's) and returns the previous one.
// For tests; not meant to change while other threads use the module.
IFileToolsPlatform* SetFileToolsPlatform(IFileToolsPlatform* platform);

// A file name of the system's UTF-16 text as a path for the file streams.
std::filesystem::path ToFileSystemPath(const std::u16string& name);

// Whether path is absolute: starts at "/" on POSIX; "X:\" or "\\" on Windows.
bool IsAbsolutePath(const std::u16string& path);

// The path delimiter of the target system and the separator of "PATH" lists.
#ifdef _WIN32
inline constexpr char16_t kPathDelimiter = u'\\';
inline constexpr char16_t kPathListSeparator = u';';
#else
inline constexpr char16_t kPathDelimiter = u'/';
inline constexpr char16_t kPathListSeparator = u':';
#endif

} // namespace Varno::Common::FileTools
