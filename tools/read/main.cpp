// tessera-read: the QR code symbols in pictures, as text or JSON.

#include <cstdio>

#include "Console.h"
#include "ReadOptions.h"
#include "ReadPictures.h"
#include "tools/ReaderNotes.h"
#include "tools/StartedModules.h"
#include "tools/StartupTables.h"
#include "shared/ToolMain.h"

// Switches the standard streams to binary before anything is printed, then does all the work in
// the callback given to RunTool, whose return value is the exit status. modules is declared first
// there, so it outlives parsing and reading. --help wins over --version, and either ends the run
// before a picture is opened.
int main(int argc, char** argv) {
    using namespace Tessera::Tool;
    Console::UseBinaryStandardStreams();
    ShowReaderNotes("tessera-read");
    return RunTool("tessera-read", [&] {
        using namespace Varno::Common::Startup;
        const TStartedModules modules(ConvertModules, {false, 0, ProgramPath(argc, argv)});
        const Read::TReadOptions options = Read::ParseReadCommandLine(Console::Arguments(argc, argv));
        if (options.Help) {
            std::fputs(Read::ReadUsageText(), stdout);
            return kExitSuccess;
        }
        if (options.Version) {
            std::printf("tessera-read %s\n", TESSERA_VERSION);
            return kExitSuccess;
        }
        return Read::ReadPictures(options);
    });
}
