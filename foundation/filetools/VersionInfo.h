#pragma once
// Version readers of Varno.Common.FileTools, over the version resource of a
// file (the Windows version API). They never raise: any failure reads as "no
// version". ELF files carry no version resource, so on POSIX only this
// library's own file and module answer, with the version it was built as.

#include <cstdint>
#include <string>

#include "foundation/filetools/FileToolsPlatform.h"

namespace Varno::Common::FileTools {

struct TFileVersionNumbers {
    uint16_t Major = 0;
    uint16_t Minor = 0;
    uint16_t Release = 0;
    uint16_t Build = 0;
};

// False and four zeros without a version resource; otherwise true and the
// fixed file information's file version (all zero when that cannot be read).
bool GetFileVersionNumbers(const std::u16string& fileName, TFileVersionNumbers& numbers);
// "%d.%d.%d.%d", or empty without a version resource.
std::u16string GetFileVersionText(const std::u16string& fileName);
// The "BuildType" string of the version resource if present, else "DEBUG"
// when the file flags have the debug bit, else empty.
std::u16string GetFileBuildType(const std::u16string& fileName);
// The "REALVERSIONINFO" data resource of module read as UTF-8, or empty.
std::u16string GetModuleRealVersionInfo(TModuleHandle module);

// The handle of the module this code is linked into.
TModuleHandle CurrentModuleHandle();

} // namespace Varno::Common::FileTools
