#pragma once
// The file search of Varno.Common.FileTools: where a library file that the
// component loads at run time is looked for.
//
// The search never looks in the current directory, nor in relative folders of
// "PATH" or of the extra folders (which are the current directory in another
// form): a library planted there would be loaded into the process.

#include <string>

#include "foundation/filetools/FileMachine.h"

namespace Varno::Common::FileTools {

// The long form of path (GetLongPathNameW with a 260-character buffer;
// realpath on POSIX); empty when the call fails.
std::u16string GetLongFileName(const std::u16string& path);

// Looks for fileName, stopping at the first candidate that exists as a file
// and that validator (when given) accepts:
//   1. with searchLoaded, the modules loaded in the process whose file name
//      equals fileName ignoring case (foundFile is set to each one tried);
//   2. the folder of the process's executable;
//   3. when this code is a library, the library's folder;
//   4. the folder part of "VARNO_UNUPDATED_MODULE", only when it is set to an
//      absolute path;
//   5. each absolute folder of "PATH" (";" on Windows, ":" on POSIX; quoted
//      entries are unquoted), in order;
//   6. each absolute folder of extraFolders, split the same way.
// From step 2 on, foundFile is emptied and set only to an accepted candidate.
// Every return sends a kind 10 debug message "SearchForFile" with
// "FileName: \"%s\", Found file: \"%s\", Result: %d".
bool SearchForFile(const std::u16string& fileName, std::u16string& foundFile, bool searchLoaded,
                   const std::u16string& extraFolders, const TFileValidator& validator = TFileValidator());

} // namespace Varno::Common::FileTools
