/*
 * Turns a C caller's file name into a filesystem path, raising an error that names the calling
 * function when the name is unusable.
 */
#include "ApiPath.h"

#include <string>
#include <string_view>

#include "ApiErrors.h"
#include "foundation/streams/PathText.h"
#include "foundation/strings/Utf16.h"

namespace Tessera::CApi {

std::filesystem::path RequirePath(const char* path, const char* function) {
    using Varno::Common::EInvalidArgument;
    // Comes first because building the string_view below already reads the text up to its
    // terminator.
    RequirePointer(path, function, "path");
    const std::string_view name(path);
    std::u16string checked;
    // The UTF-16 result is discarded; only the offset matters here.
    const size_t offset = Varno::Common::Strings::Utf8ToUtf16Strict(name, checked);
    if (offset != Varno::Common::Strings::kValidUtf8)
        Raise(EInvalidArgument(std::string(function) + ": the path is not valid UTF-8 (byte offset " +
                               std::to_string(offset) + ")."));
    if (name.empty()) Raise(EInvalidArgument(std::string(function) + ": the path is empty."));
    return Varno::Common::Streams::Utf8ToPath(name);
}

} // namespace Tessera::CApi
