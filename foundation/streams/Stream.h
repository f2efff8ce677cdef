#pragma once
// The abstract byte stream every reader and writer of the system talks to:
// files, memory blocks, panes, temporary storage and callers' streams.

#include <cstdint>
#include <string>

#include "foundation/core/Exception.h"

namespace Varno::Common::Streams {

enum class TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

class EStreamError : public Exception {
public:
    using Exception::Exception;
};
class EReadError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
// A file could not be created ("Cannot create file \"%s\". %s").
class EFCreateError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
// A file could not be opened ("Cannot open file \"%s\". %s").
class EFOpenError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

class TStream {
public:
    virtual ~TStream() = default;
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;

    // Moves up to count bytes; returns the number moved (0 at the end or on a refused write).
    virtual int32_t Read(void* buffer, int32_t count) = 0;
    virtual int32_t Write(const void* buffer, int32_t count) = 0;
    // Returns the new position.
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

    // The size; the base class finds it by seeking to the end and back.
    virtual int64_t GetSize();
    // Changes the size; the base class refuses (a stream that cannot be resized).
    virtual void SetSize(int64_t newSize);

    int64_t GetPosition() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(int64_t position) { Seek(position, TSeekOrigin::soBeginning); }

    // Repeat partial transfers until count bytes have moved; a transfer that
    // moves nothing raises EReadError "Stream read error" / EWriteError "Stream write error".
    void ReadBuffer(void* buffer, int64_t count);
    void WriteBuffer(const void* buffer, int64_t count);

    // Copies count bytes from source's current position (count 0: all of source,
    // from its beginning); returns the bytes copied.
    int64_t CopyFrom(TStream& source, int64_t count);
};

} // namespace Varno::Common::Streams
