#pragma once
// The notes of the picture readers (kind 2 debug messages: a partial decode,
// a refused icon) on standard error, for the tools that read pictures.

#include <string>

namespace Tessera::Tool {

// From now on, each reader note goes to standard error as "PROGRAM: TITLE:
// TEXT", or "PROGRAM: SUBJECT: TITLE: TEXT" with a subject (the file being
// read, for a tool that reads many). The start-up log (kind 7), the library-loading and version notes
// (kinds 10 and 0) and the reports of raised exceptions stay in the instance
// log and the debug channel: the tool says what failed in one line of its own.
void ShowReaderNotes(const char* program, const std::string& subject = {});

} // namespace Tessera::Tool
