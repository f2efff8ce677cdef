// The dynamic loader of POSIX systems: dlopen with the name as given (a bare
// name goes through the loader's own search), dlsym, dlclose.

#include "raster/webp/platform/DynamicLibrary.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdlib>

#include "foundation/core/Exception.h"
#include "foundation/core/Raise.h"
#include "foundation/strings/Utf16.h"
#include "raster/decoding/FormatText.h"

namespace Varno::Common::Raster::DynamicLibrary {

std::u16string DefaultLibWEBPName() { return u"libwebp.so.7"; }

std::u16string LocateLibrary(const std::u16string& fileName) { return fileName; }

TLibraryHandle LoadLibraryFile(const std::u16string& path) {
    errno = 0;
    void* library = dlopen(Strings::Utf16ToUtf8(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library != nullptr) return library;
    const int code = errno;
    const char* text = dlerror();
    Raise(EOSError(FormatText("System Error.  Code: %d.\r\n%s", code, text != nullptr ? text : ""),
                   static_cast<uint32_t>(code)));
}

TLibraryFunction LibraryFunction(TLibraryHandle library, const char* name) {
    return reinterpret_cast<TLibraryFunction>(dlsym(library, name));
}

void FreeLibraryFile(TLibraryHandle library) noexcept { dlclose(library); }

void ReleaseLibraryMemory(void* buffer) { std::free(buffer); }

} // namespace Varno::Common::Raster::DynamicLibrary
