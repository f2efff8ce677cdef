// File calls of Win32 behind IFileSystem.

#include <windows.h>

#include <string>

#include "foundation/streams/FileSystem.h"
#include "foundation/strings/WideText.h"

namespace Varno::Common::Streams {

namespace {

HANDLE ToHandle(IFileSystem::THandle handle) { return reinterpret_cast<HANDLE>(handle); }

class TWindowsFileSystem final : public IFileSystem {
public:
    THandle Open(const std::filesystem::path& fileName, const TOpenRequest& request, uint32_t& errorCode) override {
        DWORD access = 0;
        switch (request.Access) {
        case TAccess::Read: access = GENERIC_READ; break;
        case TAccess::Write: access = GENERIC_WRITE; break;
        case TAccess::ReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
        }
        DWORD share = 0;
        switch (request.Share) {
        case TShare::Exclusive: share = 0; break;
        case TShare::DenyWrite: share = FILE_SHARE_READ; break;
        case TShare::DenyRead: share = FILE_SHARE_WRITE; break;
        case TShare::DenyNone: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
        }
        DWORD disposition = OPEN_EXISTING;
        switch (request.Disposition) {
        case TDisposition::OpenExisting: disposition = OPEN_EXISTING; break;
        case TDisposition::CreateAlways: disposition = CREATE_ALWAYS; break;
        case TDisposition::CreateNew: disposition = CREATE_NEW; break;
        }
        HANDLE handle = ::CreateFileW(fileName.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            errorCode = ::GetLastError();
            return InvalidHandle;
        }
        return reinterpret_cast<THandle>(handle);
    }

    int64_t Read(THandle handle, void* buffer, int32_t count, uint32_t& errorCode) override {
        DWORD done = 0;
        if (!::ReadFile(ToHandle(handle), buffer, static_cast<DWORD>(count), &done, nullptr)) {
            errorCode = ::GetLastError();
            return -1;
        }
        return done;
    }

    int64_t Write(THandle handle, const void* buffer, int32_t count, uint32_t& errorCode) override {
        DWORD done = 0;
        if (!::WriteFile(ToHandle(handle), buffer, static_cast<DWORD>(count), &done, nullptr)) {
            errorCode = ::GetLastError();
            return -1;
        }
        return done;
    }

    int64_t Seek(THandle handle, int64_t offset, TSeekOrigin origin, uint32_t& errorCode) override {
        LARGE_INTEGER distance;
        distance.QuadPart = offset;
        LARGE_INTEGER position;
        const DWORD method = origin == TSeekOrigin::soBeginning ? FILE_BEGIN : origin == TSeekOrigin::soCurrent ? FILE_CURRENT : FILE_END;
        if (!::SetFilePointerEx(ToHandle(handle), distance, &position, method)) {
            errorCode = ::GetLastError();
            return -1;
        }
        return position.QuadPart;
    }

    bool Truncate(THandle handle, int64_t size, uint32_t& errorCode) override {
        LARGE_INTEGER current{};
        LARGE_INTEGER zero{};
        LARGE_INTEGER target;
        target.QuadPart = size;
        if (!::SetFilePointerEx(ToHandle(handle), zero, &current, FILE_CURRENT) ||
            !::SetFilePointerEx(ToHandle(handle), target, nullptr, FILE_BEGIN) || !::SetEndOfFile(ToHandle(handle))) {
            errorCode = ::GetLastError();
            return false;
        }
        ::SetFilePointerEx(ToHandle(handle), current, nullptr, FILE_BEGIN);
        return true;
    }

    bool Close(THandle handle, uint32_t& errorCode) noexcept override {
        return Succeeded(::CloseHandle(ToHandle(handle)), errorCode);
    }

    // Windows has no unnamed files: the caller uses a named temporary file.
    THandle CreateUnnamedFile(const std::filesystem::path&, uint32_t& errorCode) override {
        errorCode = ERROR_NOT_SUPPORTED;
        return InvalidHandle;
    }
    bool LinkUnnamedFile(THandle, const std::filesystem::path&, uint32_t& errorCode) override {
        errorCode = ERROR_NOT_SUPPORTED;
        return false;
    }

    bool IsDirectory(const std::filesystem::path& path) override {
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }

    bool MakeDirectory(const std::filesystem::path& path, uint32_t& errorCode) override {
        return Succeeded(::CreateDirectoryW(path.c_str(), nullptr), errorCode);
    }

    bool Rename(const std::filesystem::path& source, const std::filesystem::path& target,
                uint32_t& errorCode) override {
        return Succeeded(::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING), errorCode);
    }

    bool RemoveFile(const std::filesystem::path& path) override { return ::DeleteFileW(path.c_str()) != 0; }

    bool IsAlreadyExists(uint32_t errorCode) override {
        return errorCode == ERROR_FILE_EXISTS || errorCode == ERROR_ALREADY_EXISTS;
    }

    std::string ErrorText(uint32_t errorCode) override {
        wchar_t* text = nullptr;
        const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                                                  FORMAT_MESSAGE_ARGUMENT_ARRAY,
                                              nullptr, errorCode, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
        std::wstring wide = length != 0 && text != nullptr ? std::wstring(text, length) : std::wstring();
        if (text != nullptr) ::LocalFree(text);
        while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' ')) wide.pop_back();
        if (wide.empty()) return "System error " + std::to_string(errorCode);
        return Strings::Utf8FromWide(wide);
    }

    uint32_t ProcessId() override { return ::GetCurrentProcessId(); }

private:
    // For the calls that return a BOOL and leave the reason in GetLastError.
    static bool Succeeded(BOOL result, uint32_t& errorCode) {
        if (result) return true;
        errorCode = ::GetLastError();
        return false;
    }
};

} // namespace

IFileSystem& SystemFileSystem() {
    // Never destroyed: FileTools deletes its temporary files through it when
    // the process ends or the library is unloaded.
    static TWindowsFileSystem* const fileSystem = new TWindowsFileSystem;
    return *fileSystem;
}

} // namespace Varno::Common::Streams
