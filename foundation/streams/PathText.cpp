/*
 * Converts between paths and UTF-8 through char8_t strings, leaving the platform's encoding work
 * to the standard library.
 */
#include "foundation/streams/PathText.h"

#include <system_error>

namespace Varno::Common::Streams {

std::string PathToUtf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::filesystem::path Utf8ToPath(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string ExpandedPathToUtf8(const std::filesystem::path& path) {
    std::error_code error;
    // The error_code form reports failure without a filesystem exception, which would displace the
    // error being described.
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return PathToUtf8(error ? path : absolute);
}

} // namespace Varno::Common::Streams
