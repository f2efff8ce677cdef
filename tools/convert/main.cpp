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

// Kind 2: the readers' failures (a partial decode, a refused icon).
constexpr int32_t kReaderNoteKind = 2;

// Only the readers' notes go to standard error. The start-up log (kind 7), the
// library-loading and version notes (kinds 10 and 0) and the reports of raised
// exceptions stay in the instance log and the debug channel: the tool says
// what failed in one line of its own.
void ShowDebugMessage(int32_t kind, const std::u16string& title, const std::u16string& text) {
    using Varno::Common::Strings::Utf16ToUtf8;
    if (kind != kReaderNoteKind || title.starts_with(u"Raising exception")) return;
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
