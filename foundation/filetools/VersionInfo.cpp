/*
 * Reads version data through the current file tools platform and turns it into numbers, text or a
 * build type. The file readers go through ReadResource, which folds a missing resource and a
 * raised exception into the same empty optional, so callers test one condition. The text form is
 * built on the number form, while the module reader fetches raw bytes and decodes them as UTF-8.
 */
#include "foundation/filetools/VersionInfo.h"

#include <optional>
#include <string>

#include "foundation/strings/Utf16.h"

namespace Varno::Common::FileTools {

namespace {

std::optional<TVersionResource> ReadResource(const std::u16string& fileName) {
    try {
        return CurrentFileToolsPlatform().ReadVersionResource(fileName);
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

bool GetFileVersionNumbers(const std::u16string& fileName, TFileVersionNumbers& numbers) {
    // Cleared first, so the caller never sees stale numbers when false is returned.
    numbers = TFileVersionNumbers();
    const std::optional<TVersionResource> resource = ReadResource(fileName);
    if (!resource) return false;
    if (resource->HasFixedInfo) {
        // Each 32-bit half packs two 16-bit numbers, high word first: 0x00020005 gives major 2 and
        // minor 5.
        numbers.Major = static_cast<uint16_t>(resource->FileVersionMS >> 16);
        numbers.Minor = static_cast<uint16_t>(resource->FileVersionMS & 0xFFFF);
        numbers.Release = static_cast<uint16_t>(resource->FileVersionLS >> 16);
        numbers.Build = static_cast<uint16_t>(resource->FileVersionLS & 0xFFFF);
    }
    return true;
}

std::u16string GetFileVersionText(const std::u16string& fileName) {
    TFileVersionNumbers n;
    if (!GetFileVersionNumbers(fileName, n)) return {};
    const std::string text = std::to_string(n.Major) + "." + std::to_string(n.Minor) + "." + std::to_string(n.Release) +
                             "." + std::to_string(n.Build);
    // The text holds just digits and dots, so widening char by char is a correct conversion to
    // UTF-16.
    return std::u16string(text.begin(), text.end());
}

std::u16string GetFileBuildType(const std::u16string& fileName) {
    const std::optional<TVersionResource> resource = ReadResource(fileName);
    if (!resource) return {};
    if (resource->BuildType) return *resource->BuildType;
    // An explicit BuildType string, even an empty one, has already won over this flag.
    if (resource->HasFixedInfo && (resource->FileFlags & 1) != 0) return u"DEBUG";
    return {};
}

std::u16string GetModuleRealVersionInfo(TModuleHandle module) {
    try {
        const std::optional<std::string> bytes = CurrentFileToolsPlatform().ReadRealVersionInfo(module);
        return bytes ? Strings::Utf8ToUtf16Lenient(*bytes) : std::u16string();
    } catch (...) {
        return {};
    }
}

TModuleHandle CurrentModuleHandle() { return CurrentFileToolsPlatform().ModuleHandle(); }

} // namespace Varno::Common::FileTools
