#pragma once
// Varno.Common.Declarations: the base of routine collections.

namespace Varno::Common::Declarations {

// A routine collection derives from TRoutineSet and has only static member
// functions; it is never instantiated (the deleted constructor makes sure of
// that for every derived class too) and its routines are called through the
// class: CommonStrings::FormatSize(...).
class TRoutineSet {
public:
    TRoutineSet() = delete;
};

} // namespace Varno::Common::Declarations
