#include "Console.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include "foundation/strings/WideText.h"

namespace Tessera::Tool::Console {

std::vector<std::string> Arguments(int, char**) {
    std::vector<std::string> result;
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!arguments) return result;
    // Starts at 1 to skip the program name.
    for (int i = 1; i < count; ++i) result.push_back(Varno::Common::Strings::Utf8FromWide(arguments[i]));
    ::LocalFree(arguments);
    return result;
}

bool IsTerminal(int standardStream) { return ::_isatty(standardStream) != 0; }

void UseBinaryStandardStreams() {
    // Standard error too: messages that carry "\r\n" of their own would otherwise end in "\r\r\n".
    for (int stream = 0; stream <= 2; ++stream) ::_setmode(stream, _O_BINARY);
}

} // namespace Tessera::Tool::Console
