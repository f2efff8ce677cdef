#include "diagnostics/channel/DebugMessageRecord.h"

#include "foundation/bytes/ByteOrder.h"

namespace Varno::Common::DebugTools {

namespace {

// Little-endian fields, packed: each write moves at past what it wrote.
template <typename T>
void Put(uint8_t*& at, T value) noexcept {
    Bytes::StoreLittle<T>(at, value);
    at += sizeof(T);
}

void PutText(uint8_t*& at, const std::u16string& text) noexcept {
    Put<uint32_t>(at, static_cast<uint32_t>(text.size() * 2));
    for (const char16_t unit : text) Put<uint16_t>(at, unit);
}

// Reads from the unread rest of the data; every read checks what is left.
class TReader {
public:
    explicit TReader(std::span<const uint8_t> data) noexcept : FData(data) {}

    template <typename T>
    bool Get(T& value) noexcept {
        if (FData.size() - FOffset < sizeof(T)) return false;
        value = Bytes::LoadLittle<T>(FData, FOffset);
        FOffset += sizeof(T);
        return true;
    }

    bool GetText(std::u16string& text) {
        uint32_t bytes = 0;
        if (!Get<uint32_t>(bytes) || bytes % 2 != 0 || bytes > FData.size() - FOffset) return false;
        text.resize(bytes / 2);
        for (char16_t& unit : text) {
            unit = Bytes::LoadLittle<uint16_t>(FData, FOffset);
            FOffset += 2;
        }
        return true;
    }

    bool AtEnd() const noexcept { return FOffset == FData.size(); }

private:
    std::span<const uint8_t> FData;
    size_t FOffset = 0;
};

} // namespace

size_t DebugMessageRecordSize(size_t titleChars, size_t textChars) noexcept {
    // A title of 3 characters and a text of 5 give 32 + 6 + 10 = 48 bytes.
    return DebugMessageRecordOverhead + 2 * titleChars + 2 * textChars;
}

void WriteDebugMessageRecord(int32_t kind, uint32_t processId, uint32_t threadId, const std::u16string& title,
                             const std::u16string& text, uint64_t module, uint8_t* destination) noexcept {
    uint8_t* at = destination;
    Put<uint32_t>(at, static_cast<uint32_t>(kind));
    Put<uint32_t>(at, processId);
    Put<uint32_t>(at, threadId);
    PutText(at, title);
    PutText(at, text);
    Put<uint32_t>(at, DebugMessageTag);
    Put<uint64_t>(at, module);
}

void WriteDebugMessageRecord(const TDebugMessage& message, uint8_t* destination) noexcept {
    WriteDebugMessageRecord(message.Kind, message.ProcessId, message.ThreadId, message.Title, message.Text,
                            message.Module, destination);
}

std::optional<TDebugMessage> ReadDebugMessageRecord(std::span<const uint8_t> data) {
    // The fixed part first, so that a short buffer costs no allocation.
    if (data.size() < DebugMessageRecordOverhead) return std::nullopt;
    TReader reader(data);
    TDebugMessage message;
    uint32_t kind = 0;
    uint32_t tag = 0;
    if (!reader.Get<uint32_t>(kind) || !reader.Get<uint32_t>(message.ProcessId) ||
        !reader.Get<uint32_t>(message.ThreadId))
        return std::nullopt;
    if (!reader.GetText(message.Title) || !reader.GetText(message.Text)) return std::nullopt;
    if (!reader.Get<uint32_t>(tag) || tag != DebugMessageTag || !reader.Get<uint64_t>(message.Module) ||
        !reader.AtEnd()) {
        return std::nullopt;
    }
    message.Kind = static_cast<int32_t>(kind);
    return message;
}

} // namespace Varno::Common::DebugTools
