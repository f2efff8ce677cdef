#pragma once
// What the three tools share around their work: the exit statuses and the way
// a failure reaches the user.

#include <functional>

namespace Tessera::Tool {

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1; // the job failed
constexpr int kExitUsage = 2;   // a wrong command line

// Runs body and returns its exit status. A TUsageError is printed as
// "PROGRAM: MESSAGE" and "Try 'PROGRAM --help' for more information." and
// gives kExitUsage; any other exception is printed as "PROGRAM: MESSAGE" and
// gives kExitFailure.
int RunTool(const char* program, const std::function<int()>& body);

} // namespace Tessera::Tool
