// Win32 library loading: the file search of FileTools finds "libwebp.dll",
// LoadLibraryW loads it.

#include "raster/webp/platform/DynamicLibrary.h"

#include <windows.h>

#include <cstdint>

#include "foundation/core/Exception.h"
#include "foundation/core/Raise.h"
#include "foundation/filetools/FileMachine.h"
#include "foundation/filetools/FileSearch.h"
#include "foundation/streams/FileSystem.h"
#include "foundation/strings/Utf16.h"
#include "raster/decoding/FormatText.h"

namespace Varno::Common::Raster::DynamicLibrary {

namespace {

// wchar_t has 16 bits on Windows, so the UTF-16 text passes without conversion. The pointer is
// good only as long as text lives and is unchanged.
const wchar_t* W(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

// Call it directly after the failed system call, since another call in between can overwrite the
// code; it is read first here for the same reason.
[[noreturn]] void RaiseLastOSError() {
    const DWORD code = GetLastError();
    if (code == 0) Raise(EOSError("A call to an OS function failed", 0));
    Raise(EOSError(FormatText("System Error.  Code: %lu.\r\n%s", static_cast<unsigned long>(code),
                              Streams::SystemFileSystem().ErrorText(code).c_str()),
                   code));
}

} // namespace

std::u16string DefaultLibWEBPName() { return u"libwebp.dll"; }

std::u16string LocateLibrary(const std::u16string& fileName) {
    std::u16string found;
    if (FileTools::SearchForFile(fileName, found, true, std::u16string(), FileTools::PlatformValidator(u"InitLIBWEBP")))
        return found;
    return fileName;
}

TLibraryHandle LoadLibraryFile(const std::u16string& path) {
    // A found file brings its own folder into the search for the libraries it needs.
    const bool fullPath = path.find(u'\\') != std::u16string::npos || path.find(u'/') != std::u16string::npos;
    // A bare name such as "libwebp.dll" has no separator, so it gets flags 0 and the system's
    // usual search order.
    HMODULE library = LoadLibraryExW(W(path), nullptr, fullPath ? LOAD_WITH_ALTERED_SEARCH_PATH : 0);
    // Null is the failure result of LoadLibraryExW; handle values 1 to 32 are counted as failures
    // too.
    if (reinterpret_cast<uintptr_t>(library) <= 32) RaiseLastOSError();
    return library;
}

TLibraryFunction LibraryFunction(TLibraryHandle library, const char* name) {
    // GetProcAddress gives null for a name the library does not export, which is what the table in
    // InitLIBWEBP expects.
    return reinterpret_cast<TLibraryFunction>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void FreeLibraryFile(TLibraryHandle library) noexcept { FreeLibrary(static_cast<HMODULE>(library)); }

void ReleaseLibraryMemory(void* buffer) {
    if (buffer != nullptr && !VirtualFree(buffer, 0, MEM_RELEASE)) RaiseLastOSError();
}

} // namespace Varno::Common::Raster::DynamicLibrary
