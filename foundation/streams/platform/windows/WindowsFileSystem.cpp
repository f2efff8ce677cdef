// File calls of Win32 behind IFileSystem.

#include <windows.h>

#include <string>

#include "foundation/streams/FileSystem.h"
#include "foundation/strings/WideText.h"

namespace Varno::Common::Streams {

namespace {

// Carries out the stream layer's file operations through Win32 calls and hands out one shared
// object that does so. Open handles travel between calls as THandle integers and are cast back to
// HANDLE for the system. A failing call leaves its reason in the thread's last error, which is
// copied to errorCode before a later call can overwrite it. OpenWriteTarget looks at what a name
// leads to: a device or pipe comes back open for writing, while a disk file is closed again and
// only its final name and attributes come back. The object has no fields, so what persists between
// calls lives in the handles and the file system.
HANDLE ToHandle(IFileSystem::THandle handle) { return reinterpret_cast<HANDLE>(handle); }

// What a replacing file takes over; read-only never gets that far (such a file
// is refused), and the rest (compressed, encrypted, sparse) are not ours to set.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The file handle has open, links resolved; empty when the system cannot say.
std::filesystem::path FinalNameOf(HANDLE handle) {
    std::wstring name(MAX_PATH, L'\0');
    DWORD length =
        ::GetFinalPathNameByHandleW(handle, name.data(), static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED);
    // A buffer that is too small makes the call return the size needed, terminator included;
    // success returns the length without it. With a buffer of 260, a name of 300 characters first
    // returns 301, and the second call then returns 300, which is below the new size.
    if (length >= name.size()) {
        name.resize(length);
        length =
            ::GetFinalPathNameByHandleW(handle, name.data(), static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED);
    }
    // 0 is a failure, and a length that still does not fit means the name grew between the two
    // calls. OpenWriteTarget reports the empty path as a file not found.
    if (length == 0 || length >= name.size()) return {};
    name.resize(length);
    return name;
}

class TWindowsFileSystem final : public IFileSystem {
public:
    THandle Open(const std::filesystem::path& fileName, const TOpenRequest& request, uint32_t& errorCode) override {
        DWORD access = 0;
        switch (request.Access) {
        case TAccess::Read: access = GENERIC_READ; break;
        case TAccess::Write: access = GENERIC_WRITE; break;
        case TAccess::ReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
        }
        // Each TShare value names what others are denied, so the flag set is the opposite right:
        // DenyWrite lets others read. No mode includes FILE_SHARE_DELETE, so a file opened here
        // cannot be deleted or renamed over until it is closed.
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
        // Without FILE_FLAG_BACKUP_SEMANTICS the system refuses to open a folder, so no separate
        // folder check is needed. No security descriptor is passed, and the request's Rights play
        // no part here.
        HANDLE handle =
            ::CreateFileW(fileName.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            errorCode = ::GetLastError();
            return InvalidHandle;
        }
        return reinterpret_cast<THandle>(handle);
    }

    int64_t Read(THandle handle, void* buffer, int32_t count, uint32_t& errorCode) override {
        DWORD done = 0;
        // At the end of a file ReadFile succeeds with done at 0, so 0 means the end and -1 a
        // failure. count must not be negative: the cast would turn -1 into 4294967295 bytes.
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
        const DWORD method = origin == TSeekOrigin::soBeginning ? FILE_BEGIN
                             : origin == TSeekOrigin::soCurrent ? FILE_CURRENT
                                                                : FILE_END;
        // A position past the end is accepted and does not enlarge the file by itself; one before
        // the beginning fails.
        if (!::SetFilePointerEx(ToHandle(handle), distance, &position, method)) {
            errorCode = ::GetLastError();
            return -1;
        }
        return position.QuadPart;
    }

    bool Truncate(THandle handle, int64_t size, uint32_t& errorCode) override {
        // SetEndOfFile cuts or extends the file at the current position, so that position is saved
        // first and put back afterwards. A file at position 500 that is cut to 100 bytes is still
        // at 500 when this succeeds.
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
    THandle CreateUnnamedFile(const std::filesystem::path&, uint32_t, uint32_t& errorCode) override {
        errorCode = ERROR_NOT_SUPPORTED;
        return InvalidHandle;
    }
    bool LinkUnnamedFile(THandle, const std::filesystem::path&, uint32_t& errorCode) override {
        errorCode = ERROR_NOT_SUPPORTED;
        return false;
    }

    bool OpenWriteTarget(const std::filesystem::path& name, TWriteTarget& target, uint32_t& errorCode) override {
        target = TWriteTarget{};
        target.FinalName = name;
        constexpr DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
        // OPEN_EXISTING neither creates nor empties anything, and asking for GENERIC_WRITE tests
        // whether the caller may write there at all.
        HANDLE handle =
            ::CreateFileW(name.c_str(), GENERIC_WRITE, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        bool writable = true;
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            // Nothing stands at the name, which is a success with target as just reset. A missing
            // folder on the way counts too, so true does not promise that the file can be created.
            if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
            // Someone who denies writers does not refuse a replacement; just look at it.
            if (error == ERROR_SHARING_VIOLATION)
                handle = ::CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, share, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
            // Reached by errors other than a sharing violation, and by a second open that failed
            // as well. In both cases the first error is reported, because it tells why writing was
            // refused.
            if (handle == INVALID_HANDLE_VALUE) {
                errorCode = error;
                return false;
            }
            writable = false;
        }
        if (::GetFileType(handle) != FILE_TYPE_DISK) {
            // The second open asked only for attributes, so its handle cannot carry data to a
            // device or pipe.
            if (!writable) {
                ::CloseHandle(handle);
                errorCode = ERROR_SHARING_VIOLATION;
                return false;
            }
            target.Kind = TTargetKind::Stream; // a device (NUL, CON, COM1) or a pipe
            // The only path that leaves the handle open: it passes to the caller, who has to close
            // it.
            target.Handle = reinterpret_cast<THandle>(handle);
            return true;
        }
        BY_HANDLE_FILE_INFORMATION info{}; // of the file opened, a link followed
        const bool described = ::GetFileInformationByHandle(handle, &info) != 0;
        // Taken at once, since the attribute query below may replace it. It has a meaning only
        // when described is false.
        const DWORD error = ::GetLastError();
        // The name's own entry: a link (a reparse point) leads elsewhere.
        const DWORD entry = ::GetFileAttributesW(name.c_str());
        // FinalNameOf allocates strings and may throw, and a plain HANDLE does not close itself.
        try {
            if (described && entry != INVALID_FILE_ATTRIBUTES && (entry & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
                target.FinalName = FinalNameOf(handle);
        } catch (...) {
            ::CloseHandle(handle);
            throw;
        }
        ::CloseHandle(handle);
        if (!described || target.FinalName.empty()) {
            errorCode = described ? ERROR_FILE_NOT_FOUND : error;
            return false;
        }
        // Refused for everyone on Windows; said again for systems that let an
        // administrator open it (Wine run by root).
        if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
            errorCode = ERROR_ACCESS_DENIED;
            return false;
        }
        target.Kind = TTargetKind::File;
        // For example, attributes 0x822 (compressed, archive, hidden) are kept as 0x22.
        target.Attributes.Attributes = info.dwFileAttributes & kKeptAttributes;
        return true;
    }

    bool SetAttributes(THandle handle, const TFileAttributes& attributes, uint32_t& errorCode) override {
        FILE_BASIC_INFO info{}; // times of 0 stay as they are
        info.FileAttributes = attributes.Attributes & kKeptAttributes;
        // An attribute value of 0 would mean "leave unchanged", so a file that should have none of
        // the kept attributes needs FILE_ATTRIBUTE_NORMAL to clear those it was created with.
        if (info.FileAttributes == 0) info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        return Succeeded(::SetFileInformationByHandle(ToHandle(handle), FileBasicInfo, &info, sizeof info), errorCode);
    }

    bool SyncToDisk(THandle handle, uint32_t& errorCode) override {
        // FlushFileBuffers needs a handle opened with write access.
        return Succeeded(::FlushFileBuffers(ToHandle(handle)), errorCode);
    }

    bool IsDirectory(const std::filesystem::path& path) override {
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }

    bool MakeDirectory(const std::filesystem::path& path, uint32_t& errorCode) override {
        // Makes the last folder of the path only, so its parent must exist. A folder already there
        // fails with a code that IsAlreadyExists recognises.
        return Succeeded(::CreateDirectoryW(path.c_str(), nullptr), errorCode);
    }

    bool Rename(const std::filesystem::path& source, const std::filesystem::path& target,
                uint32_t& errorCode) override {
        // MOVEFILE_COPY_ALLOWED is left out, so a move to another volume fails instead of becoming
        // a copy. Source and target must therefore lie on the same volume.
        return Succeeded(::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING), errorCode);
    }

    bool RemoveFile(const std::filesystem::path& path) override { return ::DeleteFileW(path.c_str()) != 0; }

    bool RemoveFolder(const std::filesystem::path& path) override { return ::RemoveDirectoryW(path.c_str()) != 0; }

    bool ListFolder(const std::filesystem::path& folder, std::vector<std::filesystem::path>& names,
                    uint32_t& errorCode) override {
        WIN32_FIND_DATAW found;
        // The search already delivers the first entry when it opens, hence the loop that tests at
        // its end. names is cleared only once this has succeeded.
        const HANDLE search = ::FindFirstFileW((folder / L"*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) {
            errorCode = ::GetLastError();
            return false;
        }
        names.clear();
        do {
            const std::wstring entry = found.cFileName;
            if (entry != L"." && entry != L"..") names.emplace_back(entry);
        } while (::FindNextFileW(search, &found));
        // Read before FindClose can change it. The loop ends in the same way for a finished
        // listing and for a failure, and only this code tells them apart; after a failure names
        // holds the entries found so far.
        const DWORD error = ::GetLastError();
        ::FindClose(search);
        if (error == ERROR_NO_MORE_FILES) return true;
        errorCode = error;
        return false;
    }

    bool IsAlreadyExists(uint32_t errorCode) override {
        // Creating a file with CREATE_NEW reports the first code, creating a folder the second.
        return errorCode == ERROR_FILE_EXISTS || errorCode == ERROR_ALREADY_EXISTS;
    }

    // A file another program holds open without delete sharing cannot be
    // renamed over: the system says "access denied" or "sharing violation".
    bool IsInUse(uint32_t errorCode) override {
        // Access denied can also come from missing rights, so true means that the file may be in
        // use, not that it is.
        return errorCode == ERROR_ACCESS_DENIED || errorCode == ERROR_SHARING_VIOLATION;
    }

    std::string ErrorText(uint32_t errorCode) override {
        wchar_t* text = nullptr;
        // With ALLOCATE_BUFFER the system makes the buffer and stores its address in text, hence
        // the cast of a pointer to a pointer; LocalFree releases it. IGNORE_INSERTS leaves
        // placeholders such as %1 in place, as there are no arguments to fill them.
        const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                                  FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ARGUMENT_ARRAY,
                                              nullptr, errorCode, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
        std::wstring wide = length != 0 && text != nullptr ? std::wstring(text, length) : std::wstring();
        if (text != nullptr) ::LocalFree(text);
        while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' ')) wide.pop_back();
        // Covers codes the system has no text for, and texts that held only line ends and blanks.
        if (wide.empty()) return "System error " + std::to_string(errorCode);
        return Strings::Utf8FromWide(wide);
    }

    uint32_t ProcessId() override { return ::GetCurrentProcessId(); }

    bool ProcessExists(uint32_t processId) override {
        // SYNCHRONIZE is what allows the wait below. That wait has a timeout of 0, so it returns
        // at once: a timeout means the process still runs, a signalled handle that it has ended.
        const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, processId);
        // An id no process has is an invalid parameter; any other refusal means someone has it.
        if (process == nullptr) return ::GetLastError() != ERROR_INVALID_PARAMETER;
        // A process that has ended lives on while someone holds a handle to it.
        const bool running = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
        ::CloseHandle(process);
        return running;
    }

private:
    // For the calls that return a BOOL and leave the reason in GetLastError.
    static bool Succeeded(BOOL result, uint32_t& errorCode) {
        // errorCode is written only on failure; after a success it keeps whatever the caller had
        // in it.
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
