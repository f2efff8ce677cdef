// tessera-convert: any picture the raster reads, written as PNG or BMP.

#include <cstdio>
#include <string>

#include "Console.h"
#include "ConvertOptions.h"
#include "ConvertPicture.h"
#include "diagnostics/DebugMessage.h"
#include "foundation/strings/Utf16.h"
#include "tools/StartedModules.h"
#include "tools/StartupTables.h"
#include "shared/ToolMain.h"

namespace {

// Notes of the readers (a partial decode, a refused icon) go to standard error.
// The reports of raised exceptions are for a debug viewer: the tool says what
// failed in one line of its own.
void ShowDebugMessage(int32_t, const std::u16string& title, const std::u16string& text) {
    using Varno::Common::Strings::Utf16ToUtf8;
    if (title.starts_with(u"Raising exception")) return;
    const std::string prefix = title.empty() ? std::string() : Utf16ToUtf8(title) + ": ";
    std::fprintf(stderr, "tessera-convert: %s%s\n", prefix.c_str(), Utf16ToUtf8(text).c_str());
}

} // namespace

int main(int argc, char** argv) {
    using namespace Tessera::Tool;
    Console::UseBinaryStandardStreams();
    Varno::Common::DebugTools::SetDebugMessageSink(&ShowDebugMessage);
    return RunTool("tessera-convert", [&] {
        using namespace Varno::Common::Startup;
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
