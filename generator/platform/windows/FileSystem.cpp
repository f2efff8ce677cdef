// Win32 file calls for file destinations.

#include "generator/platform/FileSystem.h"

#include <windows.h>

namespace QRCodeGenerator::Platform {

namespace {

// Converts in two passes: the first call, given no buffer, returns the byte count, and the second
// fills a string of that size. One UTF-16 unit can need several bytes, so length itself is no
// measure: a single U+00E9 gives 2 bytes.
std::string WideToUtf8(const wchar_t* text, int length) {
    // The API rejects a length of 0 and takes -1 to mean zero-terminated text, so neither may
    // reach it.
    if (length <= 0) return {};
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0) ::WideCharToMultiByte(CP_UTF8, 0, text, length, result.data(), bytes, nullptr, nullptr);
    return result;
}

class TWindowsFileSystem final : public IFileSystem {
public:
    bool IsDirectory(const std::filesystem::path& path) override {
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too. Without the first test
        // a missing path would count as a directory.
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }

    uint32_t MakeDirectory(const std::filesystem::path& path) override {
        return ::CreateDirectoryW(path.c_str(), nullptr) ? 0 : ::GetLastError();
    }

    uint32_t CreateNewFile(const std::filesystem::path& path, TFileHandle& handle) override {
        // CREATE_NEW makes the existence check and the creation one step and never touches an
        // existing file. Share mode 0 keeps others from opening the file until the handle is
        // closed.
        const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return ::GetLastError();
        handle = reinterpret_cast<TFileHandle>(file);
        return 0;
    }

    // Windows has no unnamed files: a named temporary file is used.
    uint32_t CreateAnonymousFile(const std::filesystem::path&, TFileHandle&) override { return ERROR_NOT_SUPPORTED; }
    uint32_t LinkAnonymousFile(TFileHandle, const std::filesystem::path&) override { return ERROR_NOT_SUPPORTED; }

    uint32_t Write(TFileHandle handle, const void* buffer, std::size_t count, std::size_t& written) override {
        written = 0;
        // WriteFile takes a 32-bit length, so one call moves at most 1 GiB. With a count of
        // 0x50000000, success reports 0x40000000 written, and the caller must compare written with
        // count and send the rest.
        const DWORD chunk = count > 0x40000000u ? 0x40000000u : static_cast<DWORD>(count);
        DWORD done = 0;
        if (!::WriteFile(reinterpret_cast<HANDLE>(handle), buffer, chunk, &done, nullptr)) return ::GetLastError();
        written = done;
        return 0;
    }

    uint32_t Seek(TFileHandle handle, int64_t offset, int origin, int64_t& position) override {
        // Indexed by origin, which must be 0 (start), 1 (current position) or 2 (end); the order
        // of the entries is part of the contract.
        static constexpr DWORD kMethod[] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
        LARGE_INTEGER distance;
        distance.QuadPart = offset;
        LARGE_INTEGER result;
        if (!::SetFilePointerEx(reinterpret_cast<HANDLE>(handle), distance, &result, kMethod[origin]))
            return ::GetLastError();
        position = result.QuadPart;
        return 0;
    }

    uint32_t Close(TFileHandle handle) override {
        return ::CloseHandle(reinterpret_cast<HANDLE>(handle)) ? 0 : ::GetLastError();
    }

    uint32_t Rename(const std::filesystem::path& source, const std::filesystem::path& target) override {
        // An existing target file is replaced. Without MOVEFILE_COPY_ALLOWED a move to another
        // volume fails, so source and target must share one.
        return ::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : ::GetLastError();
    }

    uint32_t RemoveFile(const std::filesystem::path& path) override {
        return ::DeleteFileW(path.c_str()) ? 0 : ::GetLastError();
    }

    bool IsAlreadyExists(uint32_t errorCode) override {
        // Both codes are needed: CreateFileW with CREATE_NEW reports ERROR_FILE_EXISTS,
        // CreateDirectoryW reports ERROR_ALREADY_EXISTS.
        return errorCode == ERROR_FILE_EXISTS || errorCode == ERROR_ALREADY_EXISTS;
    }

    std::string ErrorText(uint32_t errorCode) override {
        wchar_t* text = nullptr;
        // With ALLOCATE_BUFFER the system stores a pointer to its own block in text, hence the
        // cast and the LocalFree below. IGNORE_INSERTS leaves marks such as %1 in place, as no
        // arguments are passed. For an unknown code the length is 0 and the result is empty.
        const DWORD length = ::FormatMessageW(
            FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
            errorCode, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
        std::string result = WideToUtf8(text, static_cast<int>(length));
        if (text) ::LocalFree(text);
        // System messages end with a line break, which would split a longer message built around
        // this text.
        while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == ' '))
            result.pop_back();
        return result;
    }

    uint32_t ProcessId() override { return ::GetCurrentProcessId(); }
};

} // namespace

IFileSystem& SystemFileSystem() {
    // Built on the first call, which C++ makes thread-safe. The class has no fields, so callers
    // share the object without sharing state.
    static TWindowsFileSystem fileSystem;
    return fileSystem;
}

} // namespace QRCodeGenerator::Platform
