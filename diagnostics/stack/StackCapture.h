#pragma once
// Varno.Common.DebugTools: the exception base class's three stack-record
// procedures. A record is captured when an exception object is raised, held
// by the object, rendered on request as one line per frame, and released
// with the object. Nothing here runs unless an exception is raised.

#include <string>

#include "foundation/core/StackRecord.h"

namespace Varno::Common::DebugTools {

// A new record (release it with CleanUpStackInfo), or null when no memory.
// Address: Information[0] of a cDelphiException record (where the object was
// raised), the exception address of any other record, 0 without a record.
// The frames are this thread's return addresses, at most MaxStackFrames,
// none skipped: the first belong to this procedure and the raise machinery.
TStackInfo* GetStackInfo(const TExceptionRecord* record);

// One line per frame, "<module file name> [<address: 16 upper-case hex>]",
// joined with CRLF and no break after the last; the name is empty for an
// address outside every module. Empty for no record or Count 0.
std::string GetStackInfoString(const TStackInfo* info);

// Frees a record of GetStackInfo; null is ignored.
void CleanUpStackInfo(TStackInfo* info);

// Writes the three procedures into the run-time's hook variables.
void InstallStackInfoProcedures();

} // namespace Varno::Common::DebugTools
