#include "Console.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include <thread>

namespace Tessera::Tool::Console {

std::vector<std::string> Arguments(int, char**) {
    std::vector<std::string> result;
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!arguments) return result;
    for (int i = 1; i < count; ++i) {
        const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, arguments[i], -1, nullptr, 0, nullptr, nullptr);
        std::string text(static_cast<std::size_t>(bytes > 1 ? bytes - 1 : 0), '\0');
        if (bytes > 1) ::WideCharToMultiByte(CP_UTF8, 0, arguments[i], -1, text.data(), bytes, nullptr, nullptr);
        result.push_back(std::move(text));
    }
    ::LocalFree(arguments);
    return result;
}

bool IsTerminal(int standardStream) { return ::_isatty(standardStream) != 0; }

void UseBinaryStandardStreams() {
    ::_setmode(0, _O_BINARY);
    ::_setmode(1, _O_BINARY);
}

unsigned ProcessorCount() {
    DWORD_PTR process = 0, system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0) {
        unsigned count = 0;
        for (; process; process &= process - 1) ++count;
        return count;
    }
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware ? hardware : 1;
}

} // namespace Tessera::Tool::Console
