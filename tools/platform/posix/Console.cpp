#include "Console.h"

#include <sched.h>
#include <thread>
#include <unistd.h>

namespace Tessera::Tool::Console {

std::vector<std::string> Arguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

bool IsTerminal(int standardStream) { return ::isatty(standardStream) == 1; }

void UseBinaryStandardStreams() {}

unsigned ProcessorCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<unsigned>(count);
    }
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware ? hardware : 1;
}

} // namespace Tessera::Tool::Console
