#pragma once
// Temporary storage of Varno.Common.FileTools: the temporary folder and
// unique temporary file names, deleted again when the module shuts down.
//
// The temporary folder is one that other local users can write to, under
// names they can predict, so every file made here is created exclusively
// (never an existing file or link opened or replaced) and, on POSIX, for its
// owner only. The folder cache and the list of handed-out names are shared by
// all threads under one lock.

#include <functional>
#include <string>

namespace Varno::Common::FileTools {

// The system's temporary folder, with a trailing delimiter; created with its
// parents if missing. The first call probes it with a file named by the
// process id as 8 upper-case hexadecimal digits and "$$$.$$$" (a name that
// exists is passed over: the number is counted up, 65,536 names at most) and
// raises EOSError "Temporary folder \"%s\" is unaccessible." when that cannot
// be created; the path is cached either way, so only the first call can raise.
std::u16string GetTemporaryFolder();

// The full name of a new, empty file "%sVKT%.4X%.4X%s": the folder (created
// with its parents; the temporary folder when folder is no usable folder),
// the number of names handed out so far mod 65,535, a counter that starts at
// the process id AND 0x7FFF, and the extension (".TMP" when empty, a "." put
// in front when missing). Names handed out before, or that exist, are passed
// over; raises Exception "Cannot assign temporary file name \"%s\"." when the
// counter reaches 0xFFFE. The name is deleted by Finalize.
std::u16string GetTemporaryFileName(const std::u16string& folder, const std::u16string& extension);

// The module's shutdown: deletes every file whose name was handed out, frees
// the list and forgets the cached folder. Idempotent; the library's shutdown
// calls it, and a static object runs it at process exit. The module can be
// used again afterwards (it starts a new list).
void Finalize();

namespace Detail {
// The naming loop of GetTemporaryFileName with another way to create the
// file: create(name) makes the file exclusively (and may keep it open);
// false means it could not, and the next counter value is tried.
std::u16string AssignTemporaryName(const std::u16string& folder, const std::u16string& extension,
                                   const std::function<bool(const std::u16string& name)>& create);
} // namespace Detail

} // namespace Varno::Common::FileTools
