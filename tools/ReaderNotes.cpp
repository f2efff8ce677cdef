/*
 * Installs a debug message sink that passes on one kind of message to standard error and drops the
 * rest.
 */
#include "ReaderNotes.h"

#include <cstdio>
#include <string>

#include "diagnostics/DebugMessage.h"
#include "foundation/strings/Utf16.h"

namespace Tessera::Tool {

namespace {

// Kind 2: the readers' failures.
constexpr int32_t kReaderNoteKind = 2;

} // namespace

void ShowReaderNotes(const char* program, const std::string& subject) {
    // The sink keeps program as a bare pointer, so that string must outlive it; the subject is
    // copied, with its ": " already added.
    Varno::Common::DebugTools::SetDebugMessageSink(
        [program, about = subject.empty() ? subject : subject + ": "](int32_t kind, const std::u16string& title,
                                                                      const std::u16string& text) {
            using Varno::Common::Strings::Utf16ToUtf8;
            if (kind != kReaderNoteKind || title.starts_with(u"Raising exception")) return;
            // Title "A", text "B" and subject "x.ico" give "PROGRAM: x.ico: A: B"; an empty title
            // drops its colon too.
            const std::string prefix = title.empty() ? std::string() : Utf16ToUtf8(title) + ": ";
            std::fprintf(stderr, "%s: %s%s%s\n", program, about.c_str(), prefix.c_str(), Utf16ToUtf8(text).c_str());
        });
}

} // namespace Tessera::Tool
