#include "foundation/streams/Folders.h"

#include "foundation/core/Raise.h"
#include "foundation/streams/PathText.h"
#include "foundation/streams/Stream.h"

namespace Varno::Common::Streams {

void ForceFolders(const std::filesystem::path& folder, IFileSystem& fileSystem) {
    if (folder.empty() || fileSystem.IsDirectory(folder)) return;
    const std::filesystem::path parent = folder.parent_path();
    if (!parent.empty() && parent != folder) ForceFolders(parent, fileSystem); // top level first
    uint32_t error = 0;
    // Another process may have made it meanwhile; anything else that is not a folder fails.
    if (!fileSystem.MakeDirectory(folder, error) &&
        !(fileSystem.IsAlreadyExists(error) && fileSystem.IsDirectory(folder)))
        Raise(EFCreateError("Cannot create folder \"" + ExpandedPathToUtf8(folder) + "\". " +
                            fileSystem.ErrorText(error)));
}

} // namespace Varno::Common::Streams
