// FileTools on Windows: the Win32 file, module and version APIs.

#include <windows.h>
#include <tlhelp32.h>

#include <string>
#include <vector>

#include "foundation/filetools/FileToolsPlatform.h"
#include "foundation/strings/Utf16.h"

namespace Varno::Common::FileTools {

namespace {

const wchar_t* W(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }
std::u16string U(const wchar_t* text, std::size_t length) {
    return std::u16string(reinterpret_cast<const char16_t*>(text), length);
}
std::u16string U(const wchar_t* text) { return U(text, wcslen(text)); }

// An address inside this module, for GetModuleHandleExW.
void ModuleAnchor() {}

HMODULE OwnModule() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ModuleAnchor), &module);
    return module;
}

std::u16string ModuleFileName(HMODULE module) {
    std::vector<wchar_t> buffer(MAX_PATH);
    while (true) {
        const DWORD n = GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) return U(buffer.data(), n);
        if (buffer.size() >= 32768) return {};
        buffer.resize(buffer.size() * 2);
    }
}

DWORD Attributes(const std::u16string& path) {
    return path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(W(path));
}

class TWindowsFileToolsPlatform final : public IFileToolsPlatform {
public:
    uint32_t ProcessId() override { return GetCurrentProcessId(); }

    std::u16string SystemTemporaryPath() override {
        wchar_t buffer[MAX_PATH + 1] = {};
        const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
        if (n == 0 || n > MAX_PATH) return {};
        return U(buffer, n);
    }

    void ForceFolders(const std::u16string& folder) override {
        // Create each missing level from the top; existing levels fail harmlessly.
        std::u16string path = folder;
        while (!path.empty() && (path.back() == u'\\' || path.back() == u'/')) path.pop_back();
        if (path.empty() || FolderExists(path)) return;
        const std::size_t cut = path.find_last_of(u"\\/");
        if (cut != std::u16string::npos && cut > 0) ForceFolders(path.substr(0, cut));
        CreateDirectoryW(W(path), nullptr);
    }

    bool FileExists(const std::u16string& path) override {
        const DWORD a = Attributes(path);
        return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
    }

    bool FolderExists(const std::u16string& path) override {
        const DWORD a = Attributes(path);
        return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }

    bool PathExists(const std::u16string& path) override { return Attributes(path) != INVALID_FILE_ATTRIBUTES; }

    uint32_t CreateNewFile(const std::u16string& path) override {
        const HANDLE file = CreateFileW(W(path), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return GetLastError();
        CloseHandle(file);
        return 0;
    }

    bool RemoveFile(const std::u16string& path) override { return DeleteFileW(W(path)) != 0; }

    Streams::IFileSystem& FileSystem() override { return Streams::SystemFileSystem(); }

    std::optional<std::u16string> EnvironmentVariable(const std::u16string& name) override {
        std::vector<wchar_t> buffer(256);
        while (true) {
            SetLastError(ERROR_SUCCESS);
            const DWORD n = GetEnvironmentVariableW(W(name), buffer.data(), static_cast<DWORD>(buffer.size()));
            if (n == 0) {
                if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
                return std::u16string();
            }
            if (n < buffer.size()) return U(buffer.data(), n);
            buffer.resize(n);
        }
    }

    std::u16string ExecutablePath() override { return ModuleFileName(nullptr); }

    std::u16string ModulePath() override { return ModuleFileName(OwnModule()); }

    bool ModuleIsLibrary() override { return OwnModule() != GetModuleHandleW(nullptr); }

    TModuleHandle ModuleHandle() override { return OwnModule(); }

    std::vector<std::u16string> LoadedModulePaths() override {
        std::vector<std::u16string> paths;
        HANDLE snapshot;
        do {
            snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
        } while (snapshot == INVALID_HANDLE_VALUE && GetLastError() == ERROR_BAD_LENGTH);
        if (snapshot == INVALID_HANDLE_VALUE) return paths;
        MODULEENTRY32W entry {};
        entry.dwSize = sizeof entry;
        for (BOOL more = Module32FirstW(snapshot, &entry); more; more = Module32NextW(snapshot, &entry))
            paths.push_back(U(entry.szExePath));
        CloseHandle(snapshot);
        return paths;
    }

    std::u16string LongPathName(const std::u16string& path) override {
        wchar_t buffer[MAX_PATH] = {};
        const DWORD n = GetLongPathNameW(W(path), buffer, MAX_PATH);
        if (n == 0 || n >= MAX_PATH) return {};
        return U(buffer, n);
    }

    std::optional<TVersionResource> ReadVersionResource(const std::u16string& fileName) override {
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(W(fileName), &ignored);
        if (size == 0) return std::nullopt;
        std::vector<uint8_t> data(size);
        if (!GetFileVersionInfoW(W(fileName), 0, size, data.data())) return std::nullopt;
        TVersionResource resource;
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        if (VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed != nullptr &&
            length >= sizeof(VS_FIXEDFILEINFO)) {
            resource.HasFixedInfo = true;
            resource.FileVersionMS = fixed->dwFileVersionMS;
            resource.FileVersionLS = fixed->dwFileVersionLS;
            resource.FileFlags = fixed->dwFileFlags;
        }
        wchar_t* text = nullptr;
        length = 0;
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
        return std::string(static_cast<const char*>(bytes), size);
    }

    std::string ErrorText(uint32_t errorCode) override {
        wchar_t* text = nullptr;
        const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                           FORMAT_MESSAGE_IGNORE_INSERTS,
                                       nullptr, errorCode, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
        std::u16string message = n > 0 && text != nullptr ? U(text, n) : std::u16string();
        if (text != nullptr) LocalFree(text);
        while (!message.empty() && (message.back() == u'\r' || message.back() == u'\n' || message.back() == u' '))
            message.pop_back();
        if (message.empty()) return "System error code " + std::to_string(errorCode);
        return Strings::Utf16ToUtf8(message);
    }
};

} // namespace

IFileToolsPlatform& SystemFileToolsPlatform() {
    // Never destroyed: the module's clean-up at unload still needs it.
    static TWindowsFileToolsPlatform* const platform = new TWindowsFileToolsPlatform;
    return *platform;
}

} // namespace Varno::Common::FileTools
