// The entry point of Tessera.dll: records the module handle, then runs the
// start-up table on process attach and its shutdowns on process detach.
// The table lists the modules of this library that do work at load; the last
// one registers the class factory of QRCodeCreator.

#include <windows.h>

#include "diagnostics/ModuleSequence.h"
#include "foundation/filetools/TemporaryFiles.h"
#include "generator/com/ComServer.h"
#include "generator/com/GeneratorModule.h"

namespace {

using Varno::Common::Startup::TModuleEntry;
using Varno::Common::Startup::TModuleGuard;
using Varno::Common::Startup::TModuleSequence;

TModuleGuard ComServerGuard;
TModuleGuard FileToolsGuard;
TModuleGuard GeneratorGuard;

// The COM server framework: it comes first, and releases the factories and the
// type library last.
void StopComServer() {
    if (ComServerGuard.EnterShutdown()) QRCodeGenerator::Com::TComServer::Instance().ReleaseFactories();
}
void StartComServer() { ComServerGuard.EnterStartup(); }

// Row 6: at unload, the temporary files named during the process's life go.
void StartFileTools() { FileToolsGuard.EnterStartup(); }
void StopFileTools() {
    if (FileToolsGuard.EnterShutdown()) Varno::Common::FileTools::Finalize();
}

void StartGenerator() {
    if (GeneratorGuard.EnterStartup()) QRCodeGenerator::Com::StartGeneratorModule();
}
void StopGenerator() {
    if (GeneratorGuard.EnterShutdown()) QRCodeGenerator::Com::StopGeneratorModule();
}

// The platform's COM server first, then the system's own modules in their
// fixed order; the modules of rows 1 to 14 that do work at load (diagnostics,
// CRC-32, file tools, ...) take their places before QRCodeGenerator, row 15.
constexpr TModuleEntry StartupTable[] = {
    {"ComServer", &StartComServer, &StopComServer},
    {"Varno.Common.FileTools", &StartFileTools, &StopFileTools},
    {"QRCodeGenerator", &StartGenerator, &StopGenerator},
};

TModuleSequence Modules(StartupTable);

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        QRCodeGenerator::Com::TComServer::Instance().SetModule(instance);
        try {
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
