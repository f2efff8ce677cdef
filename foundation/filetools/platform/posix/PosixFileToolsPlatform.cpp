// FileTools on POSIX (Linux and glibc): file tests through stat, the
// process's modules through dladdr and dl_iterate_phdr. ELF files carry no
// version resource; this library answers for its own file and module from
// the version it was built with (TESSERA_VERSION).

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <string>

#include "foundation/filetools/FileToolsPlatform.h"
#include "foundation/strings/Utf16.h"

#ifndef TESSERA_VERSION
#define TESSERA_VERSION "0.0.0"
#endif

namespace Varno::Common::FileTools {

namespace {

using Strings::Utf16ToUtf8;
using Strings::Utf8ToUtf16Lenient;

std::string Native(const std::u16string& path) { return Utf16ToUtf8(path); }

// Resolves symbolic links and relative parts; empty when the path is empty or does not exist.
// realpath needs a buffer of PATH_MAX bytes when the caller supplies it.
std::u16string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    if (path.empty() || ::realpath(path.c_str(), resolved) == nullptr) return {};
    return Utf8ToUtf16Lenient(resolved);
}

// An address inside this module, for dladdr.
void ModuleAnchor() {}

struct TVersionNumbers {
    uint32_t Major = 0, Minor = 0, Release = 0, Build = 0;
};

// Parses up to four dot-separated numbers and leaves the rest zero: "7.2" gives 7, 2, 0, 0. Each
// part is cut to 16 bits because ReadVersionResource packs two of them into one 32-bit word.
TVersionNumbers BuiltVersion() {
    TVersionNumbers v;
    uint32_t* parts[] = {&v.Major, &v.Minor, &v.Release, &v.Build};
    const char* p = TESSERA_VERSION;
    for (uint32_t* part : parts) {
        char* end = nullptr;
        *part = static_cast<uint32_t>(std::strtoul(p, &end, 10)) & 0xFFFF;
        // Stops where no digits were read or no dot follows, so "3.1-x" ends after 3 and 1.
        if (end == p || *end != '.') break;
        p = end + 1;
    }
    return v;
}

// Compares device and inode, so two spellings or links of one file match. An inode number is
// unique just within its device, hence both tests. False if either path cannot be examined.
bool SameFile(const std::string& a, const std::string& b) {
    struct stat left {
    }, right{};
    return ::stat(a.c_str(), &left) == 0 && ::stat(b.c_str(), &right) == 0 && left.st_dev == right.st_dev &&
           left.st_ino == right.st_ino;
}

class TPosixFileToolsPlatform final : public IFileToolsPlatform {
public:
    std::u16string SystemTemporaryPath() override {
        const char* folder = std::getenv("TMPDIR");
        // A relative or empty TMPDIR is ignored. The path is therefore never empty here, which the
        // call of back() below relies on.
        std::string path = (folder != nullptr && folder[0] == '/') ? folder : "/tmp";
        if (path.back() != '/') path.push_back('/');
        return Utf8ToUtf16Lenient(path);
    }

    // stat follows symbolic links while PathExists uses lstat: a link whose target is gone exists
    // as a path but not as a file.
    bool FileExists(const std::u16string& path) override {
        struct stat info {};
        return !path.empty() && ::stat(Native(path).c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
    }

    bool PathExists(const std::u16string& path) override {
        struct stat info {};
        return !path.empty() && ::lstat(Native(path).c_str(), &info) == 0;
    }

    Streams::IFileSystem& FileSystem() override { return Streams::SystemFileSystem(); }

    std::optional<std::u16string> EnvironmentVariable(const std::u16string& name) override {
        const char* value = std::getenv(Native(name).c_str());
        // An unset variable gives no value; one set to nothing gives an empty string.
        if (value == nullptr) return std::nullopt;
        return Utf8ToUtf16Lenient(value);
    }

    std::u16string ExecutablePath() override { return RealPath("/proc/self/exe"); }

    std::u16string ModulePath() override {
        Dl_info info{};
        // dladdr finds the module whose mapping contains the anchor's address, which is the
        // library when this code is linked into one and the program otherwise.
        if (::dladdr(reinterpret_cast<void*>(&ModuleAnchor), &info) == 0 || info.dli_fname == nullptr) return {};
        // The main program's entry may carry only the name it was started by.
        const std::u16string path = RealPath(info.dli_fname);
        return path.empty() ? ExecutablePath() : path;
    }

    bool ModuleIsLibrary() override {
        const std::u16string module = ModulePath();
        // The module is the program itself when its file is the one behind /proc/self/exe; an
        // unknown module path counts as not a library.
        return !module.empty() && !SameFile(Native(module), "/proc/self/exe");
    }

    TModuleHandle ModuleHandle() override {
        Dl_info info{};
        if (::dladdr(reinterpret_cast<void*>(&ModuleAnchor), &info) == 0) return nullptr;
        // The base address at which the module is mapped serves as its handle; ReadRealVersionInfo
        // compares against it.
        return info.dli_fbase;
    }

    std::vector<std::u16string> LoadedModulePaths() override {
        std::vector<std::u16string> paths;
        ::dl_iterate_phdr(
            [](dl_phdr_info* info, std::size_t, void* data) {
                // The main program has an empty name here; it is not a loaded library.
                if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
                    static_cast<std::vector<std::u16string>*>(data)->push_back(Utf8ToUtf16Lenient(info->dlpi_name));
                // Zero tells dl_iterate_phdr to go on; any other value would end the walk after
                // this module.
                return 0;
            },
            &paths);
        return paths;
    }

    // Unlike a pure name expansion this also resolves symbolic links, and it is empty for a path
    // that does not exist.
    std::u16string LongPathName(const std::u16string& path) override { return RealPath(Native(path)); }

    std::optional<TVersionResource> ReadVersionResource(const std::u16string& fileName) override {
        const std::u16string module = ModulePath();
        // Any file other than this module's own has no version to report.
        if (module.empty() || !SameFile(Native(fileName), Native(module))) return std::nullopt;
        const TVersionNumbers v = BuiltVersion();
        TVersionResource resource;
        resource.HasFixedInfo = true;
        // Packed as on Windows, high word first: version 2.5 becomes 0x00020005, which
        // GetFileVersionNumbers splits again.
        resource.FileVersionMS = v.Major << 16 | v.Minor;
        resource.FileVersionLS = v.Release << 16 | v.Build;
#ifndef NDEBUG
        // Bit 0 is the one GetFileBuildType tests, so a build with assertions on reports "DEBUG".
        resource.FileFlags = 1;
#endif
        return resource;
    }

    std::optional<std::string> ReadRealVersionInfo(TModuleHandle module) override {
        // ModuleHandle returns null when dladdr fails, so without the null test a null argument
        // could match it.
        if (module == nullptr || module != ModuleHandle()) return std::nullopt;
        return std::string(TESSERA_VERSION);
    }
};

} // namespace

// The first call creates the object; C++ runs this initialisation once even when several threads
// arrive together.
IFileToolsPlatform& SystemFileToolsPlatform() {
    // Never destroyed: the module's clean-up at process exit still needs it.
    static TPosixFileToolsPlatform* const platform = new TPosixFileToolsPlatform;
    return *platform;
}

} // namespace Varno::Common::FileTools
