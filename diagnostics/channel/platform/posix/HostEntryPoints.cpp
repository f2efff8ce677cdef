#include "diagnostics/channel/ChannelPlatform.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h> // shm_open
#include <sys/stat.h>
#include <unistd.h>

namespace Varno::Common::DebugTools::Platform {

namespace {

using TAppendInstanceLog = void (*)(const char16_t* line);
using TReadInstanceLog = char16_t* (*)();

// The mapping sits in a folder every account may write to: only one that this
// process's own user made, and no one else may change, is read, and only
// addresses inside a module loaded in this process are taken for code.
bool Trustworthy(const struct stat& status) noexcept {
    return status.st_uid == geteuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool InsideALoadedModule(void* address) noexcept {
    Dl_info info{};
    return address != nullptr && dladdr(address, &info) != 0 && info.dli_fbase != nullptr;
}

} // namespace

bool ReadHostEntryPoints(uint32_t processId, THostEntryPoints& points) noexcept {
    const std::string name = "/Local\\InstanceSharedProcs_" + std::to_string(processId);
    const int descriptor = shm_open(name.c_str(), O_RDONLY, 0);
    if (descriptor < 0) return false;
    bool read = false;
    struct stat status {};
    // Read, not mapped: a mapping cut short by another process would end this one with SIGBUS.
    THostEntryPoints published;
    if (fstat(descriptor, &status) == 0 && Trustworthy(status) &&
        pread(descriptor, &published, sizeof(published), 0) == static_cast<ssize_t>(sizeof(published))) {
        read = InsideALoadedModule(published.StoreMessage) && InsideALoadedModule(published.AppendInstanceLog) &&
               InsideALoadedModule(published.ReadInstanceLog) && InsideALoadedModule(published.ReadMessageLog);
        if (read) points = published;
    }
    close(descriptor);
    return read;
}

void CallHostAppendInstanceLog(void* procedure, const std::u16string& line) {
    reinterpret_cast<TAppendInstanceLog>(procedure)(line.c_str());
}

std::u16string CallHostReadInstanceLog(void* procedure) {
    char16_t* log = reinterpret_cast<TReadInstanceLog>(procedure)();
    if (log == nullptr) return {};
    std::u16string text(log);
    std::free(log);
    return text;
}

} // namespace Varno::Common::DebugTools::Platform
