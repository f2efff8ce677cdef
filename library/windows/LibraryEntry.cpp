// The entry point of Tessera.dll: records the module handle and file name,
// then runs the start-up table on process attach and its shutdowns on process
// detach; thread notifications go to the diagnostics first, which put their
// hooks back. The table: the platform's COM server, then the system's rows in
// their fixed order; the last one registers the class factory of QRCodeCreator.

#include <windows.h>

#include <cstdint>
#include <string>

#include "diagnostics/startup/DebugToolsModule.h"
#include "diagnostics/hooks/ExceptionHooks.h"
#include "diagnostics/startup/DebugToolsRow.h"
#include "encoder/QRCodeRow.h"
#include "foundation/core/FoundationRows.h"
#include "foundation/filetools/FileToolsRow.h"
#include "generator/com/ComServer.h"
#include "generator/com/GeneratorModule.h"
#include "raster/RasterRow.h"
#include "raster/webp/LibWEBPRows.h"

namespace {

using namespace Varno::Common::Startup;

TModuleGuard ComServerGuard;
TModuleGuard GeneratorGuard;

// The COM server framework: it comes first, and releases the factories and the
// type library last.
void StopComServer() {
    if (ComServerGuard.EnterShutdown()) QRCodeGenerator::Com::TComServer::Instance().ReleaseFactories();
}
void StartComServer() { ComServerGuard.EnterStartup(); }

void StartGenerator() {
    if (GeneratorGuard.EnterStartup()) QRCodeGenerator::Com::StartGeneratorModule();
}
void StopGenerator() {
    if (GeneratorGuard.EnterShutdown()) QRCodeGenerator::Com::StopGeneratorModule();
}

// The picture input is not part of this server: rows 11 and 12 stay empty.
constexpr TModuleEntry StartupTable[] = {
    {"ComServer", &StartComServer, &StopComServer},
    DeclarationsRow,
    DebugToolsRow,
    SMPRow,
    StructuresRow,
    CRC32Row,
    FileToolsRow,
    EmptyLibImageRow,
    EmptyLibWEBPRow,
    RasterRow,
    QRCodeRow,
    {"QRCodeGenerator", &StartGenerator, &StopGenerator},
};

TModuleSequence Modules(StartupTable);

// The long form of the module's path.
std::u16string ModulePath(HINSTANCE instance) {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(instance, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return std::u16string();
    wchar_t longPath[MAX_PATH];
    const DWORD longLength = GetLongPathNameW(path, longPath, MAX_PATH);
    const wchar_t* chosen = (longLength > 0 && longLength < MAX_PATH) ? longPath : path;
    const std::wstring full(chosen);
    return std::u16string(full.begin(), full.end());
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason != DLL_PROCESS_ATTACH) Varno::Common::DebugTools::DllNotifyHook(reason, reserved);
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        QRCodeGenerator::Com::TComServer::Instance().SetModule(instance);
        try {
            SetLoadContext({true, reinterpret_cast<uint64_t>(instance), ModulePath(instance)});
            Modules.Startup();
        } catch (...) {
            return FALSE;
        }
        return TRUE;
    case DLL_PROCESS_DETACH: try { Modules.Shutdown();
        } catch (...) {
            // Nothing more can be done while unloading.
        }
        return TRUE;
    default: return TRUE;
    }
}
