#pragma once
// Varno.Common.DebugTools: the process report that every exception message
// carries. It describes the exception's address and call stack, the
// processors and the allocator, the process, this module and its version,
// the format settings, the loaded modules, the instance log, the operating
// system and the environment. Texts are UTF-8 with CRLF line ends.
//
// Built on the raising thread; it never raises (a reader that fails leaves
// its line out or empty). Module version texts are cached per path from
// StartProcessReport to StopProcessReport, the process start time is read
// once in that span; outside it the report is built without the caches.
// Environment values whose names look secret (PASS, SECRET, TOKEN, KEY,
// CREDENTIAL, AUTH, COOKIE, any case) are written as "********", and so is the
// password of a URL's user information in any value (UrlPasswords.h).

#include <cstdint>
#include <exception>
#include <string>

namespace Varno::Common::DebugTools {

// Start-up and shutdown of the module's report state: the process-info lock
// with the start-time cache, the version lock with the version cache.
void StartProcessReport();
void StopProcessReport();

// exception: may be null; address: null = none given.
std::string BuildProcessReport(const std::exception* exception, const uint64_t* address);

// Parts of the report.

// indent in front of text and after every CRLF inside it.
std::string IndentText(const std::string& text, const std::string& indent);

// The version text of a module: full "(<version>)" or "(<version>), <build
// type>"; short the version alone. The version is the module's
// "REALVERSIONINFO" data, else the file version of path; the build type the
// version resource's, else "DEBUG" for a debug build. useLock: look the path
// up in (and fill) the version cache.
std::string GetModuleVersionInfo(const std::string& path, void* module, bool useLock, bool full);

} // namespace Varno::Common::DebugTools
