/*
 * Checks the byte layout of a debug message record by writing messages into buffers and reading
 * them back. One hand-written 38-byte record anchors the layout, so a writer and reader that share
 * a mistake cannot pass together. The rejection tests damage copies of that record, by length or
 * by one 32-bit field, and expect the reader to return no message.
 */
#include "diagnostics/channel/DebugMessageRecord.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Varno::Common::DebugTools;

namespace {

// The bytes within each number differ, so a wrong byte order or a swapped field shows up in the
// comparison.
const TDebugMessage SmallMessage{7, 0x01020304, 0x0A0B0C0D, u"T", u"h\u00E9", 0x1122334455667788};

// Kind | ProcessId | ThreadId | TitleSize | "T" | TextSize | "hé" | Tag | Module
const std::vector<uint8_t> SmallRecord{
    0x07, 0x00, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01, 0x0D, 0x0C, 0x0B, 0x0A, 0x02, 0x00, 0x00, 0x00, 0x54, 0x00, 0x04,
    0x00, 0x00, 0x00, 0x68, 0x00, 0xE9, 0x00, 0x2C, 0x35, 0x1E, 0x1F, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11,
};

std::vector<uint8_t> Written(const TDebugMessage& message) {
    // Filled with 0xCC so that a byte the writer leaves out differs from the expected record
    // instead of passing as zero.
    std::vector<uint8_t> bytes(DebugMessageRecordSize(message.Title.size(), message.Text.size()), 0xCC);
    WriteDebugMessageRecord(message, bytes.data());
    return bytes;
}

// Writes the lowest byte first, as the record does: 0x7FFFFFFE becomes FE FF FF 7F.
void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace

TEST(DebugMessageRecordTest, SmallMessageMatchesTheLayoutByteForByte) {
    // Sizes go in as UTF-16 units: 32 fixed bytes, 2 for the title and 4 for the text make 38.
    EXPECT_EQ(DebugMessageRecordSize(1, 2), 38u);
    EXPECT_EQ(Written(SmallMessage), SmallRecord);
    EXPECT_EQ(ReadDebugMessageRecord(SmallRecord), SmallMessage);
}

TEST(DebugMessageRecordTest, RoundTripsNegativeKindsEmptyTextsAndSurrogates) {
    // The emoji is a surrogate pair, so the last title has 8 units, and its 40000-unit text makes
    // the byte count exceed 16 bits: 32 + 16 + 80000 = 80048.
    const TDebugMessage messages[] = {
        {-1, 0xFFFFFFFF, 0, u"", u"", 0},
        {10, 1, 2, u"LoadLibrary", u"Loading library \"ws2_32.dll\"", 0x7FF000000000},
        {2, 3, 4, u"\U0001F600 title", std::u16string(40000, u'x'), 1},
    };
    for (const TDebugMessage& message : messages) {
        const std::vector<uint8_t> bytes = Written(message);
        EXPECT_EQ(bytes.size(), 32 + 2 * message.Title.size() + 2 * message.Text.size());
        EXPECT_EQ(ReadDebugMessageRecord(bytes), message) << "kind " << message.Kind;
    }
}

TEST(DebugMessageRecordTest, ReaderRejectsEveryTruncationAndTrailingBytes) {
    for (size_t length = 0; length < SmallRecord.size(); ++length) {
        EXPECT_FALSE(ReadDebugMessageRecord(std::span(SmallRecord.data(), length))) << length << " bytes";
    }
    std::vector<uint8_t> longer = SmallRecord;
    longer.push_back(0);
    EXPECT_FALSE(ReadDebugMessageRecord(longer));
}

TEST(DebugMessageRecordTest, ReaderRejectsBadSizesAndTag) {
    struct TCase {
        const char* Name;
        size_t At;
        uint32_t Value;
    };
    // The title size lies at 12, the text size at 18 and the tag at 26. A title size of 4 moves
    // the text size to offset 20, where the bytes 00 00 68 00 read as 0x00680000, far more than
    // the record holds. A text size of 6 would leave 10 bytes for the 12 of tag and module.
    const TCase cases[] = {
        {"title size beyond the data", 12, 0x7FFFFFFE},
        {"title size near 4 GiB", 12, 0xFFFFFFFE},
        {"odd title size", 12, 1},
        {"title size eating the text size", 12, 4},
        {"text size beyond the data", 18, 6},
        {"text size near 4 GiB", 18, 0xFFFFFFFE},
        {"odd text size", 18, 3},
        {"bad tag", 26, 0x1F1E352D},
    };
    for (const TCase& c : cases) {
        std::vector<uint8_t> bytes = SmallRecord;
        Put32(bytes, c.At, c.Value);
        EXPECT_FALSE(ReadDebugMessageRecord(bytes)) << c.Name;
    }
}
