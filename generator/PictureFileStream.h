#pragma once
// TPictureFileStream: the write-only stream of a file destination. It owns an
// open file of the file-system seam and buffers small writes (a PNG arrives in
// pieces of a few bytes to 64 KiB), so a picture costs few system calls.
// Failures raise EWriteError naming the destination file with the system's text.

#include <filesystem>
#include <memory>

#include "foundation/streams/Stream.h"
#include "generator/platform/FileSystem.h"

namespace QRCodeGenerator {

class TPictureFileStream final : public Varno::Common::Streams::TStream {
public:
    // displayName names the file in messages (the destination, not the temporary file).
    TPictureFileStream(Platform::IFileSystem& fileSystem, Platform::TFileHandle handle,
                       std::filesystem::path displayName);
    ~TPictureFileStream() override; // closes without flushing when Close was not called

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, Varno::Common::Streams::TSeekOrigin origin) override;

    // Writes out what is buffered; raises on failure.
    void Flush();
    // Writes out what is buffered and closes the file; raises on failure
    // (the file is closed all the same).
    void Close();
    Platform::TFileHandle Handle() const noexcept { return FHandle; }

private:
    [[noreturn]] void RaiseWriteError(uint32_t errorCode) const;

    static constexpr std::size_t kBufferSize = 64 * 1024;

    Platform::IFileSystem& FFileSystem;
    Platform::TFileHandle FHandle;
    std::filesystem::path FDisplayName;
    std::unique_ptr<uint8_t[]> FBuffer;
    std::size_t FBuffered = 0;
};

} // namespace QRCodeGenerator
