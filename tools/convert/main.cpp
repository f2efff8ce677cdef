// tessera-convert: any picture the raster reads, written as PNG or BMP.

#include <cstdio>
#include <string>

#include "Console.h"
#include "ConvertOptions.h"
#include "ConvertPicture.h"
#include "tools/ReaderNotes.h"
#include "tools/StartedModules.h"
#include "tools/StartupTables.h"
#include "shared/ToolMain.h"

// Runs one conversion inside RunTool, whose result is the exit status. Binary streams and the note
// sink are set up first, so notes raised during module start-up are already filtered.
int main(int argc, char** argv) {
    using namespace Tessera::Tool;
    Console::UseBinaryStandardStreams();
    ShowReaderNotes("tessera-convert");
    return RunTool("tessera-convert", [&] {
        using namespace Varno::Common::Startup;
        // Declared before the options and the conversion, so the modules are shut down last, on
        // leaving the lambda by return or by exception.
        const TStartedModules modules(ConvertModules, {false, 0, ProgramPath(argc, argv)});
        const Convert::TConvertOptions options = Convert::ParseConvertCommandLine(Console::Arguments(argc, argv));
        if (options.Help) {
            std::fputs(Convert::ConvertUsageText(), stdout);
            return kExitSuccess;
        }
        Convert::ConvertPicture(options);
        return kExitSuccess;
    });
}
