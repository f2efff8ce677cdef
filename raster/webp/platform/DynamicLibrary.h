#pragma once
// What the WebP binding takes from the operating system: finding, loading
// and unloading a library file at run time, looking up its functions, and the
// release of a buffer that a library without WebPFree handed out. One
// implementation per target under platform/.

#include <string>

namespace Varno::Common::Raster::DynamicLibrary {

using TLibraryHandle = void*;
using TLibraryFunction = void (*)();

// The file name of libwebp on this target: "libwebp.dll" on Windows,
// "libwebp.so.7" (Debian's libwebp7) elsewhere.
std::u16string DefaultLibWEBPName();

// The file to load for fileName. Windows: the file that SearchForFile finds
// (loaded modules first, no extra folders, x86-64 files only, the sender of
// the platform check "InitLIBWEBP"), else fileName itself, for the system's
// own search. Elsewhere fileName itself: the dynamic loader searches.
std::u16string LocateLibrary(const std::u16string& fileName);

// Loads path; raises EOSError "System Error.  Code: %d.\r\n%s" with the
// system's code and text when the file cannot be loaded.
TLibraryHandle LoadLibraryFile(const std::u16string& path);
// The function name of library, or null when it has none.
TLibraryFunction LibraryFunction(TLibraryHandle library, const char* name);
void FreeLibraryFile(TLibraryHandle library) noexcept;

// Releases a whole buffer that the library allocated (VirtualFree with
// MEM_RELEASE on Windows, free elsewhere); raises EOSError when the system
// refuses.
void ReleaseLibraryMemory(void* buffer);

} // namespace Varno::Common::Raster::DynamicLibrary
