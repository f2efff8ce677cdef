/*
 * Keeps the process-wide choice of platform object and converts or classifies paths for the target
 * system. A null pointer in gPlatform stands for the system's own platform, which is looked up on
 * use.
 */
#include "foundation/filetools/FileToolsPlatform.h"

#include <atomic>

#include "foundation/strings/Utf16.h"

namespace Varno::Common::FileTools {

namespace {
std::atomic<IFileToolsPlatform*> gPlatform{nullptr};
} // namespace

IFileToolsPlatform& CurrentFileToolsPlatform() {
    IFileToolsPlatform* platform = gPlatform.load(std::memory_order_acquire);
    return platform != nullptr ? *platform : SystemFileToolsPlatform();
}

// The pointer is stored without taking ownership, so platform must outlive its installation. The
// result is never null and can be passed back to restore the earlier state.
IFileToolsPlatform* SetFileToolsPlatform(IFileToolsPlatform* platform) {
    IFileToolsPlatform* previous = gPlatform.exchange(platform, std::memory_order_acq_rel);
    return previous != nullptr ? previous : &SystemFileToolsPlatform();
}

std::filesystem::path ToFileSystemPath(const std::u16string& name) {
#ifdef _WIN32
    return std::filesystem::path(std::wstring(name.begin(), name.end()));
#else
    return std::filesystem::path(Strings::Utf16ToUtf8(name));
#endif
}

bool IsAbsolutePath(const std::u16string& path) {
#ifdef _WIN32
    const auto isDelimiter = [](char16_t c) { return c == u'\\' || c == u'/'; };
    // "C:lib" and "\lib" both fail, as they depend on the current folder or drive.
    const bool drive = path.size() >= 3 &&
                       ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z')) &&
                       path[1] == u':' && isDelimiter(path[2]);
    return drive || (path.size() >= 2 && isDelimiter(path[0]) && isDelimiter(path[1]));
#else
    return !path.empty() && path[0] == u'/';
#endif
}

} // namespace Varno::Common::FileTools
