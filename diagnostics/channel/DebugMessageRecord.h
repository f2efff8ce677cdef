#pragma once
// The binary form of one debug message, used unchanged in the window message,
// in the shared buffer and in the call to a host's store. Little-endian,
// packed, no terminators:
//
//   Kind 4 | ProcessId 4 | ThreadId 4 | TitleSize 4 | Title (UTF-16LE) |
//   TextSize 4 | Text (UTF-16LE) | Tag 4 (DebugMessageTag) | Module 8
//
// The sizes count bytes (characters x 2); the record is 32 + TitleSize + TextSize.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace Varno::Common::DebugTools {

inline constexpr uint32_t DebugMessageTag = 0x1F1E352C;
inline constexpr size_t DebugMessageRecordOverhead = 32;

struct TDebugMessage {
    int32_t Kind = 0;
    uint32_t ProcessId = 0;
    uint32_t ThreadId = 0;
    std::u16string Title;
    std::u16string Text;
    uint64_t Module = 0; // the sending library's handle; 0 for a main executable

    bool operator==(const TDebugMessage&) const = default;
};

// 32 + 2 * titleChars + 2 * textChars.
size_t DebugMessageRecordSize(size_t titleChars, size_t textChars) noexcept;

// Writes the record of message to destination, which holds
// DebugMessageRecordSize(Title.size(), Text.size()) bytes.
void WriteDebugMessageRecord(const TDebugMessage& message, uint8_t* destination) noexcept;
// The same from the fields, without building a TDebugMessage.
void WriteDebugMessageRecord(int32_t kind, uint32_t processId, uint32_t threadId, const std::u16string& title,
                             const std::u16string& text, uint64_t module, uint8_t* destination) noexcept;

// Reads a record from outside bytes (a viewer's buffer, a window message).
// data must be exactly one record: nullopt when it is shorter or longer than
// the sizes inside say, when a size is odd, or when the tag is wrong. Never
// reads past data.
std::optional<TDebugMessage> ReadDebugMessageRecord(std::span<const uint8_t> data);

} // namespace Varno::Common::DebugTools
