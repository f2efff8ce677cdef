#pragma once
// TOleStream: a TStream over a COM IStream. Reading, writing, seeking and sizing
// go to the interface; every failure code it returns raises EOleSysError. The
// stream is never committed or rewound: the caller owns those decisions.

#include <objidl.h>

#include <functional>
#include <string>

#include "foundation/streams/Stream.h"
#include "generator/com/ComPtr.h"

namespace QRCodeGenerator::Com {

class TOleStream;

// Called from the destructor with the stream and whether it was modified.
using TStreamDestroyNotification = std::function<void(TOleStream& stream, bool modified)>;

class TOleStream final : public Varno::Common::Streams::TStream {
public:
    // Holds one reference to oleStream until destruction. A null oleStream raises
    // "TOleStream.Create: Stream \"<name>\" is not specified." (name in UTF-8).
    TOleStream(std::string name, IStream* oleStream);
    ~TOleStream() override;

    const std::string& Name() const noexcept { return FName; }
    IStream* Stream() const noexcept { return FStream.Get(); }
    // True after a write that moved bytes or a size change.
    bool Modified() const noexcept { return FModified; }
    void SetModified(bool value) noexcept { FModified = value; }
    void SetDestroyNotification(TStreamDestroyNotification notification) {
        FDestroyNotification = std::move(notification);
    }

    int64_t GetSize() override;
    void SetSize(int64_t newSize) override;
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, Varno::Common::Streams::TSeekOrigin origin) override;

private:
    TComPtr<IStream> FStream;
    std::string FName;
    bool FModified = false;
    TStreamDestroyNotification FDestroyNotification;
};

} // namespace QRCodeGenerator::Com
