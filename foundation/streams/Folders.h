#pragma once
// Folders made level by level through the file-system seam: the one way the
// component creates the folders of a file name (file destinations, the
// tool's batch folder, the temporary folders).

#include <filesystem>

#include "foundation/streams/FileSystem.h"

namespace Varno::Common::Streams {

// Makes folder and each missing level above it, the top level first; an
// existing folder (also one another process makes meanwhile) is accepted.
// Raises EFCreateError "Cannot create folder \"%s\". %s" with the expanded
// name of the first level that cannot be made and the system's text; the
// levels made before it stay.
void ForceFolders(const std::filesystem::path& folder, IFileSystem& fileSystem = SystemFileSystem());

} // namespace Varno::Common::Streams
