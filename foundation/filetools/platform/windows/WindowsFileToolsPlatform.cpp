// FileTools on Windows: the Win32 file-attribute, module and version APIs.

#include <windows.h>
#include <tlhelp32.h>

#include <string>
#include <vector>

#include "foundation/filetools/FileToolsPlatform.h"

namespace Varno::Common::FileTools {

namespace {

// wchar_t is 16 bits wide on Windows, so the UTF-16 data can be passed as it is. The pointer is
// valid only while text lives and is unchanged.
const wchar_t* W(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }
std::u16string U(const wchar_t* text, std::size_t length) {
    return std::u16string(reinterpret_cast<const char16_t*>(text), length);
}
std::u16string U(const wchar_t* text) { return U(text, wcslen(text)); }

// An address inside this module, for GetModuleHandleExW.
void ModuleAnchor() {}

// Asks which module contains the anchor's address. The reference count stays untouched, so the
// handle must not be given to FreeLibrary. Null if the lookup fails.
HMODULE OwnModule() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ModuleAnchor), &module);
    return module;
}

// A null module means the program's executable. The name is fetched into a buffer that grows until
// it fits.
std::u16string ModuleFileName(HMODULE module) {
    std::vector<wchar_t> buffer(MAX_PATH);
    while (true) {
        const DWORD n = GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        // A truncated name returns the full buffer size, so only a smaller count proves that the
        // name is complete.
        if (n < buffer.size()) return U(buffer.data(), n);
        // Starting at 260 and doubling, the last attempt uses 33280 characters; a name that does
        // not fit there gives an empty result.
        if (buffer.size() >= 32768) return {};
        buffer.resize(buffer.size() * 2);
    }
}

// An empty path is answered without asking the system, in the same form as a path that cannot be
// read.
DWORD Attributes(const std::u16string& path) {
    return path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(W(path));
}

class TWindowsFileToolsPlatform final : public IFileToolsPlatform {
public:
    std::u16string SystemTemporaryPath() override {
        wchar_t buffer[MAX_PATH + 1] = {};
        const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
        // On success the count leaves out the terminating zero; when the buffer is too small it is
        // the size needed, which would run past the buffer if used as a length.
        if (n == 0 || n > MAX_PATH) return {};
        return U(buffer, n);
    }

    bool FileExists(const std::u16string& path) override {
        const DWORD a = Attributes(path);
        return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
    }

    bool PathExists(const std::u16string& path) override { return Attributes(path) != INVALID_FILE_ATTRIBUTES; }

    Streams::IFileSystem& FileSystem() override { return Streams::SystemFileSystem(); }

    std::optional<std::u16string> EnvironmentVariable(const std::u16string& name) override {
        std::vector<wchar_t> buffer(256);
        while (true) {
            // GetEnvironmentVariableW returns 0 both for a missing variable and for an empty
            // value. The error code tells them apart, and it is cleared first so that an older
            // error cannot be mistaken for this call's.
            SetLastError(ERROR_SUCCESS);
            const DWORD n = GetEnvironmentVariableW(W(name), buffer.data(), static_cast<DWORD>(buffer.size()));
            if (n == 0) {
                if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
                return std::u16string();
            }
            if (n < buffer.size()) return U(buffer.data(), n);
            // Here n is the size needed, including the terminating zero: a value of 300 characters
            // returns 301 and fits on the next pass. The loop repeats because another thread may
            // lengthen the value in between.
            buffer.resize(n);
        }
    }

    std::u16string ExecutablePath() override { return ModuleFileName(nullptr); }

    std::u16string ModulePath() override { return ModuleFileName(OwnModule()); }

    // GetModuleHandleW with null gives the handle of the program's executable, so a different
    // handle means a DLL.
    bool ModuleIsLibrary() override { return OwnModule() != GetModuleHandleW(nullptr); }

    TModuleHandle ModuleHandle() override { return OwnModule(); }

    std::vector<std::u16string> LoadedModulePaths() override {
        std::vector<std::u16string> paths;
        HANDLE snapshot;
        // The snapshot can fail with ERROR_BAD_LENGTH while modules are being loaded or unloaded;
        // that state is passing, so the call is repeated. Other errors end the loop and give an
        // empty list.
        do {
            snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
        } while (snapshot == INVALID_HANDLE_VALUE && GetLastError() == ERROR_BAD_LENGTH);
        if (snapshot == INVALID_HANDLE_VALUE) return paths;
        MODULEENTRY32W entry{};
        // Module32FirstW fails unless the structure's size is filled in beforehand.
        entry.dwSize = sizeof entry;
        for (BOOL more = Module32FirstW(snapshot, &entry); more; more = Module32NextW(snapshot, &entry))
            paths.push_back(U(entry.szExePath));
        CloseHandle(snapshot);
        return paths;
    }

    std::u16string LongPathName(const std::u16string& path) override {
        wchar_t buffer[MAX_PATH] = {};
        const DWORD n = GetLongPathNameW(W(path), buffer, MAX_PATH);
        // A count of MAX_PATH or more is the size needed rather than a length, so longer names
        // give an empty result.
        if (n == 0 || n >= MAX_PATH) return {};
        return U(buffer, n);
    }

    // Loads the whole version block into data and queries it. VerQueryValueW returns pointers into
    // that block, so whatever is kept must be copied into resource before data is freed.
    std::optional<TVersionResource> ReadVersionResource(const std::u16string& fileName) override {
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(W(fileName), &ignored);
        if (size == 0) return std::nullopt;
        std::vector<uint8_t> data(size);
        if (!GetFileVersionInfoW(W(fileName), 0, size, data.data())) return std::nullopt;
        TVersionResource resource;
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        // The root block is optional: without it HasFixedInfo keeps its initial state and the
        // resource is still returned.
        if (VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed != nullptr &&
            length >= sizeof(VS_FIXEDFILEINFO)) {
            resource.HasFixedInfo = true;
            resource.FileVersionMS = fixed->dwFileVersionMS;
            resource.FileVersionLS = fixed->dwFileVersionLS;
            resource.FileFlags = fixed->dwFileFlags;
        }
        wchar_t* text = nullptr;
        length = 0;
        // The key names one language and code page, 0409 and 04B0 (US English, Unicode); a
        // BuildType stored under another pair is not found.
        if (VerQueryValueW(data.data(), L"\\StringFileInfo\\040904B0\\BuildType", reinterpret_cast<void**>(&text),
                           &length) &&
            text != nullptr) {
            // length counts characters with the terminating zero, which is not part of the text.
            std::u16string value = U(text, length);
            while (!value.empty() && value.back() == u'\0') value.pop_back();
            resource.BuildType = value;
        }
        return resource;
    }

    std::optional<std::string> ReadRealVersionInfo(TModuleHandle module) override {
        const auto handle = static_cast<HMODULE>(module);
        const HRSRC info = FindResourceW(handle, L"REALVERSIONINFO", MAKEINTRESOURCEW(10) /* RT_RCDATA */);
        if (info == nullptr) return std::nullopt;
        const HGLOBAL loaded = LoadResource(handle, info);
        const DWORD size = SizeofResource(handle, info);
        const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
        if (bytes == nullptr) return std::nullopt;
        // The resource memory belongs to the loaded module and is not freed here. It has no
        // terminating zero to rely on, so the copy takes its length from SizeofResource.
        return std::string(static_cast<const char*>(bytes), size);
    }
};

} // namespace

IFileToolsPlatform& SystemFileToolsPlatform() {
    // Never destroyed: the module's clean-up at unload still needs it.
    static TWindowsFileToolsPlatform* const platform = new TWindowsFileToolsPlatform;
    return *platform;
}

} // namespace Varno::Common::FileTools
