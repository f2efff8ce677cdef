#include "foundation/filetools/TemporaryStream.h"

#include <memory>

#include "foundation/filetools/FileToolsPlatform.h"
#include "foundation/filetools/TemporaryFiles.h"
#include "foundation/streams/FileStream.h"

namespace Varno::Common::FileTools {

TTemporaryStream::TTemporaryStream(const std::u16string& path)
    : TBufferedStream(nullptr, TStreamOwnership::soOwned), FPath(path.empty() ? GetTemporaryFolder() : path) {
    SetFlushOnDestroy(false);
}

TTemporaryStream::~TTemporaryStream() {
    // The file must be closed before it can be deleted.
    ReleaseResources();
    if (!FFileName.empty()) CurrentFileToolsPlatform().FileSystem().RemoveFile(ToFileSystemPath(FFileName));
}

void TTemporaryStream::EnsureStream() {
    if (GetStream() == nullptr) {
        IFileToolsPlatform& platform = CurrentFileToolsPlatform();
        std::unique_ptr<Streams::TFileStream> file;
        // The stream's own file is made by the naming loop itself, so that it
        // is created exclusively and the handle of that creation is the one used.
        FFileName = Detail::AssignTemporaryName(FPath, u".bin", [&](const std::u16string& name) {
            try {
                file = std::make_unique<Streams::TFileStream>(
                    ToFileSystemPath(name), Streams::fmCreate | Streams::fmExclusive | Streams::fmShareExclusive, 0600,
                    platform.FileSystem());
                return true;
            } catch (const Streams::EFCreateError&) {
                return false;
            }
        });
        AttachStream(std::move(file));
    }
    TBufferedStream::EnsureStream();
}

} // namespace Varno::Common::FileTools
