#pragma once
// The destination of SaveBitmap and SavePNG as an automation VARIANT: a caller's
// IStream (VT_DISPATCH or VT_UNKNOWN answering IStream) or a file name (any
// other value, converted to text by the automation rules).

#include <oaidl.h>

#include <memory>

#include "generator/Destination.h"

namespace QRCodeGenerator {

// Resolves dst now: references to variants are followed (nested too), an IStream
// becomes a stream destination written at its current position, any other value
// a TFileDestination of its text. Returns null for "no destination" (VT_EMPTY,
// VT_NULL, empty text). Raises EOleSysError when the value has no text form.
std::unique_ptr<IDestination> OpenDestination(const VARIANT& dst);

// A destination resolved only when the picture is ready: Open() calls
// OpenDestination on a copy of dst taken at construction, and fails with
// "No destination given for the picture" when there is none.
class TVariantDestination final : public IDestination {
public:
    explicit TVariantDestination(const VARIANT& dst);
    ~TVariantDestination() override;
    TVariantDestination(const TVariantDestination&) = delete;
    TVariantDestination& operator=(const TVariantDestination&) = delete;

    Varno::Common::Streams::TStream& Open() override;
    void Commit() override;

private:
    VARIANT FDst;
    std::unique_ptr<IDestination> FResolved;
};

} // namespace QRCodeGenerator
