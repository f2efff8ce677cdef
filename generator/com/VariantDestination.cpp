/*
 * Turns an automation VARIANT into the destination a picture is written to. OpenDestination works
 * on its own copy of the value: it peels off references to variants, asks an object for IStream,
 * and otherwise converts the value to text and uses that as a file name. TVariantDestination holds
 * a copy of the variant and runs this resolution in Open, so Commit has a destination to forward
 * to only after an Open that found one.
 */
#include "generator/com/VariantDestination.h"

#include <string>

#include "foundation/core/Raise.h"
#include "generator/com/ComPtr.h"
#include "generator/com/OleError.h"
#include "generator/com/OleStream.h"

namespace QRCodeGenerator {

using Com::TComPtr;
using QRCodeGenerator::Com::TOleStream;
using Varno::Common::OleCheck;
using Varno::Common::OleSysError;

namespace {

// A variant that clears itself.
class TVariantHolder {
public:
    TVariantHolder() noexcept { VariantInit(&FValue); }
    ~TVariantHolder() { VariantClear(&FValue); }
    TVariantHolder(const TVariantHolder&) = delete;
    TVariantHolder& operator=(const TVariantHolder&) = delete;
    VARIANT* operator&() noexcept { return &FValue; }
    VARIANT& Value() noexcept { return FValue; }

private:
    VARIANT FValue;
};

// A caller's IStream, wrapped for the picture writers; never committed.
class TOleStreamDestination final : public IDestination {
public:
    explicit TOleStreamDestination(IStream* stream) : FStream(std::string(), stream) {}
    Varno::Common::Streams::TStream& Open() override { return FStream; }
    void Commit() override {}

private:
    TOleStream FStream;
};

// Deep enough for any real nesting; a variant that refers to itself stops here.
constexpr int MaxVariantReferenceDepth = 64;

TComPtr<IStream> StreamOf(IUnknown* object) {
    TComPtr<IStream> stream;
    // A null object or a refused IStream gives an empty pointer, which sends the caller on to the
    // text conversion.
    if (object != nullptr && SUCCEEDED(object->QueryInterface(IID_IStream, reinterpret_cast<void**>(stream.Receive()))))
        return stream;
    return {};
}

} // namespace

std::unique_ptr<IDestination> OpenDestination(const VARIANT& dst) {
    TVariantHolder value;
    OleCheck(VariantCopy(&value, const_cast<VARIANT*>(&dst)));
    for (int depth = 0; V_VT(&value.Value()) == (VT_VARIANT | VT_BYREF); ++depth) {
        VARIANT* referenced = V_VARIANTREF(&value.Value());
        // 64 references are followed; a 65th raises E_INVALIDARG.
        if (referenced == nullptr || depth == MaxVariantReferenceDepth) Raise(OleSysError(E_INVALIDARG));
        TVariantHolder next;
        OleCheck(VariantCopy(&next, referenced));
        OleCheck(VariantClear(&value));
        // The plain struct copy hands the string or interface reference over to value; next must
        // then be reinitialised, or its destructor would free the same content again.
        value.Value() = next.Value();
        VariantInit(&next);
    }

    const VARTYPE type = V_VT(&value.Value());
    if (type == VT_DISPATCH || type == VT_UNKNOWN) {
        IUnknown* object = type == VT_DISPATCH ? V_DISPATCH(&value.Value()) : V_UNKNOWN(&value.Value());
        if (TComPtr<IStream> stream = StreamOf(object)) return std::make_unique<TOleStreamDestination>(stream.Get());
    }

    // Tested before the conversion because VT_NULL cannot be converted to text and would raise
    // instead of meaning "no destination".
    if (type == VT_NULL || type == VT_EMPTY) return nullptr;
    TVariantHolder text;
    OleCheck(VariantChangeTypeEx(&text, &value, LOCALE_USER_DEFAULT, 0, VT_BSTR));
    const BSTR name = V_BSTR(&text.Value());
    // SysStringLen gives 0 for a null BSTR, so name is not read in that case.
    const UINT length = SysStringLen(name);
    if (length == 0) return nullptr;
    return std::make_unique<TFileDestination>(std::filesystem::path(std::wstring(name, length)));
}

TVariantDestination::TVariantDestination(const VARIANT& dst) {
    VariantInit(&FDst);
    // VariantCopy clears its target first, so FDst has to be initialised by then.
    OleCheck(VariantCopy(&FDst, const_cast<VARIANT*>(&dst)));
}

TVariantDestination::~TVariantDestination() {
    // Dropped while FDst still holds its reference; left to member destruction, it would go after
    // the variant was cleared.
    FResolved.reset();
    VariantClear(&FDst);
}

Varno::Common::Streams::TStream& TVariantDestination::Open() {
    FResolved = OpenDestination(FDst);
    if (!FResolved) Raise(Varno::Common::EArgumentError("No destination given for the picture"));
    return FResolved->Open();
}

void TVariantDestination::Commit() {
    if (FResolved) FResolved->Commit();
}

} // namespace QRCodeGenerator
