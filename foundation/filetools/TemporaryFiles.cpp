#include "foundation/filetools/TemporaryFiles.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <set>
#include <thread>

#include "foundation/core/Exception.h"
#include "foundation/core/Raise.h"
#include "foundation/filetools/FileToolsPlatform.h"
#include "foundation/streams/FileSystem.h"
#include "foundation/streams/Folders.h"
#include "foundation/commonstrings/CommonStrings.h"
#include "foundation/strings/Utf16.h"

namespace Varno::Common::FileTools {

namespace {

using Streams::IFileSystem;
using Strings::CommonStrings;
using Strings::Utf16ToUtf8;

// Names compare without regard to case (Windows file names do not).
struct TCaseInsensitiveLess {
    bool operator()(const std::u16string& a, const std::u16string& b) const {
        const std::size_t n = std::min(a.size(), b.size());
        for (std::size_t i = 0; i < n; ++i) {
            const char16_t x = CommonStrings::UpperCaseChar(a[i]);
            const char16_t y = CommonStrings::UpperCaseChar(b[i]);
            if (x != y) return x < y;
        }
        return a.size() < b.size();
    }
};

// Names of the temporary folder's probe tried before the folder counts as unaccessible.
constexpr uint32_t kMaxProbeAttempts = 0xFFFF;

struct TModuleState {
    std::mutex Lock; // the temporary-name lock
    std::u16string Folder;
    bool FolderCached = false;
    std::set<std::u16string, TCaseInsensitiveLess> HandedOut;

    // Deletes the handed-out files and forgets the folder; the caller holds Lock.
    void Release() {
        IFileSystem& files = CurrentFileToolsPlatform().FileSystem();
        for (const std::u16string& name : HandedOut) files.RemoveFile(ToFileSystemPath(name));
        HandedOut.clear();
        Folder.clear();
        FolderCached = false;
    }

    // Process exit counts as the module's unload. When a process ends,
    // Windows has already stopped its other threads, and one of them may have
    // died holding the lock: after a while the files are deleted without it.
    ~TModuleState() {
        // Polled with try_lock rather than a timed lock: the sanitizers'
        // thread checker does not see clock-based mutex waits.
        std::unique_lock<std::mutex> guard(Lock, std::defer_lock);
        for (int waited = 0; !guard.try_lock() && waited < 500; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Release();
    }
};

TModuleState& State() {
    static TModuleState state;
    return state;
}

std::u16string Ascii(const char* text) {
    std::u16string out;
    while (*text != '\0') out.push_back(static_cast<char16_t>(*text++));
    return out;
}

std::u16string Hex(uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%.*X", digits, value);
    return Ascii(text);
}

bool EndsWithDelimiter(const std::u16string& path) {
    return !path.empty() && (path.back() == kPathDelimiter || path.back() == u'/');
}

std::u16string WithoutTrailingDelimiter(std::u16string path) {
    while (path.size() > 1 && EndsWithDelimiter(path)) path.pop_back();
    return path;
}

bool FolderExists(IFileSystem& files, const std::u16string& folder) {
    return !folder.empty() && files.IsDirectory(ToFileSystemPath(folder));
}

// Creates each missing level from the top. A folder that cannot be made is
// no failure here: the folder checks that follow show it.
void ForceFoldersQuietly(IFileSystem& files, const std::filesystem::path& folder) {
    try {
        Streams::ForceFolders(folder, files);
    } catch (const Streams::EFCreateError&) {}
}

// Creates an empty file exclusively and closes it: never an existing entry
// opened or replaced, no link followed, for the owner only on POSIX and not
// shared on Windows. Returns 0 or the system's error code.
uint32_t CreateNewFile(IFileSystem& files, const std::u16string& path) {
    IFileSystem::TOpenRequest request;
    request.Access = IFileSystem::TAccess::ReadWrite;
    request.Disposition = IFileSystem::TDisposition::CreateNew;
    request.Share = IFileSystem::TShare::Exclusive;
    request.Rights = 0600;
    uint32_t error = 0;
    const IFileSystem::THandle file = files.Open(ToFileSystemPath(path), request, error);
    if (file == IFileSystem::InvalidHandle) return error;
    // The empty file is in place; a failing close takes nothing from it.
    files.Close(file, error);
    return 0;
}

} // namespace

std::u16string GetTemporaryFolder() {
    TModuleState& state = State();
    std::lock_guard<std::mutex> guard(state.Lock);
    if (state.FolderCached) return state.Folder;

    IFileToolsPlatform& platform = CurrentFileToolsPlatform();
    IFileSystem& files = platform.FileSystem();
    state.Folder = platform.SystemTemporaryPath();
    state.FolderCached = true;
    if (!FolderExists(files, state.Folder)) ForceFoldersQuietly(files, ToFileSystemPath(state.Folder));

    // Another user may have made the probe's name first (the folder is shared
    // and the name predictable): such names are passed over, the next number tried.
    uint32_t number = files.ProcessId();
    for (uint32_t attempt = 0;; ++attempt, ++number) {
        const std::u16string probe = state.Folder + Hex(number, 8) + u"$$$.$$$";
        const uint32_t error = CreateNewFile(files, probe);
        if (error == 0) {
            files.RemoveFile(ToFileSystemPath(probe));
            return state.Folder;
        }
        if (!files.IsAlreadyExists(error) || attempt == kMaxProbeAttempts)
            Raise(EOSError("Temporary folder \"" + Utf16ToUtf8(state.Folder) + "\" is unaccessible.", error));
    }
}

namespace Detail {

std::u16string AssignTemporaryName(const std::u16string& folder, const std::u16string& extension,
                                   const std::function<bool(const std::u16string& name)>& create) {
    IFileToolsPlatform& platform = CurrentFileToolsPlatform();
    IFileSystem& files = platform.FileSystem();
    std::u16string base = folder;
    if (!base.empty()) ForceFoldersQuietly(files, ToFileSystemPath(base));
    if (base.empty() || platform.FileExists(WithoutTrailingDelimiter(base)) || !FolderExists(files, base))
        base = GetTemporaryFolder();
    if (!EndsWithDelimiter(base)) base.push_back(kPathDelimiter);

    std::u16string suffix = extension.empty() ? u".TMP" : extension;
    if (suffix.front() != u'.') suffix.insert(suffix.begin(), u'.');

    uint16_t counter = static_cast<uint16_t>(files.ProcessId() & 0x7FFF);
    TModuleState& state = State();
    std::lock_guard<std::mutex> guard(state.Lock);
    const std::u16string prefix = base + u"VKT" + Hex(static_cast<uint32_t>(state.HandedOut.size() % 65535), 4);
    while (true) {
        const std::u16string name = prefix + Hex(counter, 4) + suffix;
        if (counter == 0xFFFE) Raise(Exception("Cannot assign temporary file name \"" + Utf16ToUtf8(name) + "\"."));
        ++counter;
        if (state.HandedOut.count(name) != 0 || platform.PathExists(name)) continue;
        if (!create(name)) continue;
        state.HandedOut.insert(name);
        return name;
    }
}

} // namespace Detail

std::u16string GetTemporaryFileName(const std::u16string& folder, const std::u16string& extension) {
    IFileSystem& files = CurrentFileToolsPlatform().FileSystem();
    return Detail::AssignTemporaryName(
        folder, extension, [&files](const std::u16string& name) { return CreateNewFile(files, name) == 0; });
}

void Finalize() {
    TModuleState& state = State();
    std::lock_guard<std::mutex> guard(state.Lock);
    state.Release();
}

} // namespace Varno::Common::FileTools
