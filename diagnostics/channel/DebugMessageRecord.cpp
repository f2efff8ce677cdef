/*
 * Turns a debug message into its packed record and back. Writing moves one cursor through the
 * fields in a fixed order, into a buffer the caller has sized with DebugMessageRecordSize. Reading
 * takes the same order through TReader, which tests the bytes left before each field, so a change
 * to the layout must be made on both sides.
 */
#include "diagnostics/channel/DebugMessageRecord.h"

namespace Varno::Common::DebugTools {

namespace {

// Byte-wise little-endian access: the record is packed, and so are its fields.
void Put32(uint8_t*& at, uint32_t value) noexcept {
    // The cursor is taken by reference, so each call leaves it just past what it wrote.
    for (int shift = 0; shift < 32; shift += 8) *at++ = static_cast<uint8_t>(value >> shift);
}

void Put64(uint8_t*& at, uint64_t value) noexcept {
    for (int shift = 0; shift < 64; shift += 8) *at++ = static_cast<uint8_t>(value >> shift);
}

void PutText(uint8_t*& at, const std::u16string& text) noexcept {
    // The text "ab" gives the size 4 and then the bytes 61 00 62 00.
    Put32(at, static_cast<uint32_t>(text.size() * 2));
    for (const char16_t unit : text) {
        *at++ = static_cast<uint8_t>(unit & 0xFF);
        *at++ = static_cast<uint8_t>(unit >> 8);
    }
}

// Reads from the unread rest of the data; every read checks what is left.
class TReader {
public:
    explicit TReader(std::span<const uint8_t> data) noexcept : FData(data) {}

    bool Get32(uint32_t& value) noexcept {
        // FOffset never passes the end of the data, so this subtraction cannot wrap.
        if (FData.size() - FOffset < 4) return false;
        value = 0;
        // Starts from the highest byte: 01 02 00 00 reads as 0x0201, which is 513.
        for (int i = 3; i >= 0; --i) value = (value << 8) | FData[FOffset + static_cast<size_t>(i)];
        FOffset += 4;
        return true;
    }

    bool Get64(uint64_t& value) noexcept {
        uint32_t low = 0;
        uint32_t high = 0;
        if (!Get32(low) || !Get32(high)) return false;
        value = (uint64_t{high} << 32) | low;
        return true;
    }

    bool GetText(std::u16string& text) {
        uint32_t bytes = 0;
        // The size is held against the bytes left before the resize, so a false huge size
        // allocates nothing.
        if (!Get32(bytes) || bytes % 2 != 0 || bytes > FData.size() - FOffset) return false;
        text.resize(bytes / 2);
        for (char16_t& unit : text) {
            unit = static_cast<char16_t>(FData[FOffset] | (FData[FOffset + 1] << 8));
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
    // A negative kind travels as its bit pattern, -1 as FF FF FF FF, and the reader casts it back.
    Put32(at, static_cast<uint32_t>(kind));
    Put32(at, processId);
    Put32(at, threadId);
    PutText(at, title);
    PutText(at, text);
    Put32(at, DebugMessageTag);
    Put64(at, module);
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
    if (!reader.Get32(kind) || !reader.Get32(message.ProcessId) || !reader.Get32(message.ThreadId)) return std::nullopt;
    if (!reader.GetText(message.Title) || !reader.GetText(message.Text)) return std::nullopt;
    if (!reader.Get32(tag) || tag != DebugMessageTag || !reader.Get64(message.Module) || !reader.AtEnd()) {
        return std::nullopt;
    }
    message.Kind = static_cast<int32_t>(kind);
    return message;
}

} // namespace Varno::Common::DebugTools
