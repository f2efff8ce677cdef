#include "LibraryEntry.h"

#include <dlfcn.h>

#include <cstdint>

#include "diagnostics/startup/DebugToolsRow.h"
#include "encoder/QRCodeRow.h"
#include "foundation/core/FoundationRows.h"
#include "foundation/core/Failure.h"
#include "foundation/filetools/FileToolsRow.h"
#include "foundation/strings/Utf16.h"
#include "raster/RasterRow.h"
#include "raster/webp/LibWEBPRows.h"

namespace Tessera::CApi {

namespace {

using namespace Varno::Common::Startup;

// The system's rows in their fixed order (tools/StartupTables.h lists them);
// rows 11 and 12 (picture input) stay empty, and 15 (the COM class factory)
// is not part of this library.
constexpr TModuleEntry StartupTable[] = {
    DeclarationsRow, DebugToolsRow,    SMPRow,          StructuresRow, CRC32Row,
    FileToolsRow,    EmptyLibImageRow, EmptyLibWEBPRow, RasterRow,     QRCodeRow,
};

TModuleSequence& Modules() {
    static TModuleSequence modules(StartupTable);
    return modules;
}

std::string& Failure() {
    static std::string failure;
    return failure;
}

// This library's base address (its module handle) and path.
TLoadContext LibraryContext() {
    TLoadContext context;
    context.ModuleIsLibrary = true;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&LibraryContext), &info) != 0) {
        context.ModuleHandle = reinterpret_cast<uint64_t>(info.dli_fbase);
        if (info.dli_fname != nullptr) context.ModulePath = Varno::Common::Strings::Utf8ToUtf16Lenient(info.dli_fname);
    }
    return context;
}

__attribute__((constructor)) void LoadLibrary() {
    try {
        SetLoadContext(LibraryContext());
        Modules().Startup();
    } catch (...) {
        const Varno::Common::TFailure failure = Varno::Common::DescribeCurrentException();
        try {
            Failure() = "The library could not start: " + failure.Message;
        } catch (...) {
            Failure() = "The library could not start.";
        }
    }
}

__attribute__((destructor)) void UnloadLibrary() {
    try {
        Modules().Shutdown();
    } catch (...) {
        // Nothing more can be done while unloading.
    }
}

} // namespace

const std::string& StartupFailure() noexcept { return Failure(); }

} // namespace Tessera::CApi
