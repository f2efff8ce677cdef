#pragma once
// File names as UTF-8 text: for messages, and for the bindings whose callers
// hand in UTF-8 names (the C API, the command-line tool). On Windows a path
// holds UTF-16, on POSIX the bytes the system takes (UTF-8 by convention).

#include <filesystem>
#include <string>
#include <string_view>

namespace Varno::Common::Streams {

// The UTF-8 text of a path.
std::string PathToUtf8(const std::filesystem::path& path);
// The path a UTF-8 text names.
std::filesystem::path Utf8ToPath(std::string_view text);
// The UTF-8 text of the path made absolute, or of the path as given when
// that fails: how file and folder messages name what they could not do.
std::string ExpandedPathToUtf8(const std::filesystem::path& path);

} // namespace Varno::Common::Streams
