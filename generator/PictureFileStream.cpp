/*
 * Collects small writes in one fixed buffer and passes them to an open file in order. Write fills
 * the buffer and Flush empties it, both when it is full and before a seek or close, so the file
 * position is right whenever it matters. Close must be called to keep the last bytes and to learn
 * of a late error.
 */
#include "generator/PictureFileStream.h"

#include <algorithm>
#include <cstring>

#include "generator/TextConversion.h"

namespace QRCodeGenerator {

using Varno::Common::Streams::EWriteError;
using Varno::Common::Streams::TSeekOrigin;

TPictureFileStream::TPictureFileStream(Platform::IFileSystem& fileSystem, Platform::TFileHandle handle,
                                       std::filesystem::path displayName)
    : FFileSystem(fileSystem), FHandle(handle), FDisplayName(std::move(displayName)),
      FBuffer(new uint8_t[kBufferSize]) {}

TPictureFileStream::~TPictureFileStream() {
    // A destructor has no way to report a failure, so the result of closing is ignored here.
    if (FHandle != Platform::kInvalidFileHandle) FFileSystem.Close(FHandle);
}

int32_t TPictureFileStream::Read(void*, int32_t) { return 0; }

int32_t TPictureFileStream::Write(const void* buffer, int32_t count) {
    if (count <= 0) return 0;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    std::size_t remaining = static_cast<std::size_t>(count);
    while (remaining > 0) {
        // The direct path needs an empty buffer, or these bytes would overtake older ones. With 10
        // bytes waiting, a write of 70000 first adds 65526, flushes, and then buffers the
        // remaining 4474.
        if (FBuffered == 0 && remaining >= kBufferSize) {
            // A large block goes to the file directly, without a copy.
            std::size_t written = 0;
            const uint32_t error = FFileSystem.Write(FHandle, bytes, remaining, written);
            if (error != 0) RaiseWriteError(error);
            // No progress without an error code counts as a failure; otherwise the loop would
            // never end.
            if (written == 0) RaiseWriteError(0);
            bytes += written;
            remaining -= written;
            continue;
        }
        const std::size_t n = std::min(remaining, kBufferSize - FBuffered);
        std::memcpy(FBuffer.get() + FBuffered, bytes, n);
        FBuffered += n;
        bytes += n;
        remaining -= n;
        if (FBuffered == kBufferSize) Flush();
    }
    return count;
}

int64_t TPictureFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    // Buffered bytes belong at the old position, and the position returned has to include them.
    Flush();
    int64_t position = 0;
    const uint32_t error = FFileSystem.Seek(FHandle, offset, static_cast<int>(origin), position);
    if (error != 0) RaiseWriteError(error);
    return position;
}

void TPictureFileStream::Flush() {
    std::size_t done = 0;
    while (done < FBuffered) {
        std::size_t written = 0;
        const uint32_t error = FFileSystem.Write(FHandle, FBuffer.get() + done, FBuffered - done, written);
        if (error != 0) RaiseWriteError(error);
        if (written == 0) RaiseWriteError(0);
        done += written;
    }
    FBuffered = 0;
}

void TPictureFileStream::Close() {
    if (FHandle == Platform::kInvalidFileHandle) return;
    try {
        Flush();
    } catch (...) {
        FFileSystem.Close(FHandle);
        // Cleared before the exception leaves, so the destructor does not close the handle a
        // second time.
        FHandle = Platform::kInvalidFileHandle;
        throw;
    }
    const uint32_t error = FFileSystem.Close(FHandle);
    FHandle = Platform::kInvalidFileHandle;
    if (error != 0) RaiseWriteError(error);
}

void TPictureFileStream::RaiseWriteError(uint32_t errorCode) const {
    const std::string name = PathToUtf8(FDisplayName);
    // Code 0 means the system gave no reason, so the message ends without its text.
    if (errorCode == 0) throw EWriteError("Cannot write file \"" + name + "\".");
    throw EWriteError("Cannot write file \"" + name + "\". " + FFileSystem.ErrorText(errorCode));
}

} // namespace QRCodeGenerator
