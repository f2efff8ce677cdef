#pragma once
// A host executable's side of the diagnostics: it publishes its four entry
// points (store a message, append an instance log line, read the instance
// log, read the message log) for its own process, and keeps what the library
// hands it. The records are parsed here by hand, independently of the
// library's reader.

#include <cstdint>
#include <string>
#include <vector>

namespace TestHost {

struct TRecord {
    int32_t Kind = 0;
    uint32_t ProcessId = 0;
    uint32_t ThreadId = 0;
    std::u16string Title;
    std::u16string Text;
    uint32_t Tag = 0;
    uint64_t Module = 0;
};

// Parses one record exactly as laid out; false when the sizes do not add up.
bool ParseRecord(const std::vector<uint8_t>& bytes, TRecord& record);

// Every record stored and every instance log line appended, in order.
std::vector<std::vector<uint8_t>>& StoredRecords();
std::vector<std::u16string>& InstanceLogLines();

// Publishes the entry points in the process's mapping; false when the
// platform refused. Unpublish removes the mapping again.
bool Publish();
void Unpublish();

std::string ToUtf8(const std::u16string& text); // ASCII is enough for the checks

// The checks both targets make on what a load and a failing call hand the
// host: the first record (kind 7, the instance log line obtained through the
// host) and the one kind 2 report stored since storedBefore, whose text
// holds the report's sections, the instance log read back through the host,
// and each of alsoContains.
void ExpectFirstRecord(uint32_t processId, uint64_t module);
void ExpectOneReportSince(size_t storedBefore, const std::vector<std::u16string>& alsoContains);

} // namespace TestHost
