/*
 * Serves one automation class to COM clients. The constructor reads the class's names, its default
 * interface and that interface's vtable side from the server's type library, and raises if one of
 * these type descriptions is missing, so a finished factory has them all. CreateInstance passes
 * the work to the creator function, while UpdateRegistry writes or deletes the class's keys. The
 * reference count never frees the factory; the server reads it to decide whether the library may
 * unload.
 */
#include "generator/com/AutoObjectFactory.h"

#include <oleauto.h>

#include <cwchar>

#include "foundation/core/Exception.h"
#include "foundation/core/Raise.h"
#include "foundation/strings/WideText.h"
#include "generator/com/ComServer.h"
#include "generator/com/OleError.h"
#include "generator/com/Registry.h"

namespace QRCodeGenerator::Com {

using Varno::Common::OleCheck;
using Varno::Common::Strings::Utf8FromWide;

namespace {

// Holds a type's attributes for one scope and returns them to the same ITypeInfo, also when
// ClassError raises in between. FInfo is not reference-counted here, so the type info must outlive
// this object.
class TTypeAttr {
public:
    explicit TTypeAttr(ITypeInfo* info) : FInfo(info) { OleCheck(info->GetTypeAttr(&FAttr)); }
    ~TTypeAttr() { FInfo->ReleaseTypeAttr(FAttr); }
    TTypeAttr(const TTypeAttr&) = delete;
    TTypeAttr& operator=(const TTypeAttr&) = delete;
    const TYPEATTR* operator->() const noexcept { return FAttr; }

private:
    ITypeInfo* FInfo;
    TYPEATTR* FAttr = nullptr;
};

// Copies a BSTR and frees it. Null is a valid empty BSTR: SysStringLen gives 0 for it and
// SysFreeString ignores it.
std::wstring TakeBstr(BSTR text) {
    std::wstring result(text != nullptr ? text : L"", SysStringLen(text));
    SysFreeString(text);
    return result;
}

// The format must contain %s: without it find returns npos and replace raises std::out_of_range
// instead of the intended message.
[[noreturn]] void ClassError(const char* format, const std::wstring& className) {
    std::string message(format);
    message.replace(message.find("%s"), 2, Utf8FromWide(className));
    Raise(Varno::Common::Exception(message));
}

// Null for tmSingle means that no ThreadingModel value is written; COM takes its absence as the
// single-threaded model and creates the object in the process's main apartment.
const wchar_t* ThreadingModelName(TThreadingModel model) {
    switch (model) {
    case TThreadingModel::tmApartment: return L"Apartment";
    case TThreadingModel::tmFree: return L"Free";
    case TThreadingModel::tmBoth: return L"Both";
    case TThreadingModel::tmSingle: break;
    }
    return nullptr;
}

} // namespace

TAutoObjectFactory::TAutoObjectFactory(const CLSID& classId, TThreadingModel threadingModel, TObjectCreator creator)
    : FClassId(classId), FThreadingModel(threadingModel), FCreator(creator) {
    TComServer& server = TComServer::Instance();
    ITypeLib& library = server.TypeLibrary();

    if (FAILED(library.GetTypeInfoOfGuid(classId, FClassInfo.Receive())))
        ClassError("Type information missing for class %s", GuidToString(classId));
    BSTR name = nullptr;
    BSTR description = nullptr;
    OleCheck(FClassInfo->GetDocumentation(MEMBERID_NIL, &name, &description, nullptr, nullptr));
    FClassName = TakeBstr(name);
    FDescription = TakeBstr(description);
    FProgId = server.TypeLibraryName() + L"." + FClassName;

    {
        TTypeAttr classAttr(FClassInfo.Get());
        if (classAttr->typekind != TKIND_COCLASS) ClassError("Incorrect type information for class %s", FClassName);
        // Looks for the default incoming interface. FDEFAULT alone is not enough, because a class
        // may also have a default source interface, the one it calls out on for events. An entry
        // whose lookup fails is passed over, and the loop ends as soon as a type info has arrived.
        for (UINT i = 0; i < classAttr->cImplTypes && !FDispatchTypeInfo; ++i) {
            INT flags = 0;
            HREFTYPE reference = 0;
            if (SUCCEEDED(FClassInfo->GetImplTypeFlags(i, &flags)) && (flags & IMPLTYPEFLAG_FDEFAULT) &&
                !(flags & IMPLTYPEFLAG_FSOURCE) && SUCCEEDED(FClassInfo->GetRefTypeOfImplType(i, &reference)))
                FClassInfo->GetRefTypeInfo(reference, FDispatchTypeInfo.Receive());
        }
    }
    if (!FDispatchTypeInfo) ClassError("Dispatch interface missing from class %s", FClassName);

    // A dual interface is listed as its dispatch side; index -1 leads to its vtable side.
    TTypeAttr interfaceAttr(FDispatchTypeInfo.Get());
    // Both sides of a dual interface share one IID, so it can be read before the side is known.
    FInterfaceId = interfaceAttr->guid;
    HREFTYPE vtableSide = 0;
    if (interfaceAttr->typekind == TKIND_DISPATCH && (interfaceAttr->wTypeFlags & TYPEFLAG_FDUAL) &&
        SUCCEEDED(FDispatchTypeInfo->GetRefTypeOfImplType(static_cast<UINT>(-1), &vtableSide)))
        FDispatchTypeInfo->GetRefTypeInfo(vtableSide, FInterfaceTypeInfo.Receive());
    else if (interfaceAttr->typekind == TKIND_INTERFACE && (interfaceAttr->wTypeFlags & TYPEFLAG_FDUAL))
        FInterfaceTypeInfo = FDispatchTypeInfo;
    // Still empty when the interface is not dual or when the way to its vtable side failed.
    if (!FInterfaceTypeInfo) ClassError("Incorrect type information for class %s", FClassName);
}

TAutoObjectFactory::~TAutoObjectFactory() = default;

HRESULT STDMETHODCALLTYPE TAutoObjectFactory::QueryInterface(REFIID riid, void** object) {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
        *object = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// The server owns the factory; the count only tells whether clients hold it.
ULONG STDMETHODCALLTYPE TAutoObjectFactory::AddRef() { return static_cast<ULONG>(++FReferenceCount); }
ULONG STDMETHODCALLTYPE TAutoObjectFactory::Release() { return static_cast<ULONG>(--FReferenceCount); }

// The result pointer is cleared before the aggregation check, so a refusal also leaves the client
// with null.
HRESULT STDMETHODCALLTYPE TAutoObjectFactory::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    // An aggregating object must hold the inner IUnknown: any other interface
    // would delegate to an outer object that does not know it yet.
    if (outer != nullptr && !IsEqualIID(riid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
    return FCreator(*this, outer, riid, object);
}

// The external lock holds a reference to the factory on COM's behalf, and the final TRUE lets the
// last unlock release it. The server's count moves only if that call succeeded, so the two stay in
// step.
HRESULT STDMETHODCALLTYPE TAutoObjectFactory::LockServer(BOOL lock) {
    const HRESULT result = CoLockObjectExternal(static_cast<IClassFactory*>(this), lock, TRUE);
    if (SUCCEEDED(result)) TComServer::Instance().CountObject(lock != FALSE);
    return result;
}

// Writes or deletes the keys under one root, chosen by the server's per-user setting. The CLSID
// key names the ProgID and the ProgID key names the CLSID, so a client can look the class up from
// either side.
void TAutoObjectFactory::UpdateRegistry(bool registering) {
    TComServer& server = TComServer::Instance();
    const TRegistryRoot root = TRegistryRoot::ForRegistration(server.PerUserRegistration());
    const std::wstring classKey = L"CLSID\\" + GuidToString(FClassId);
    if (registering) {
        CreateRegKey(root, classKey, L"", FDescription);
        CreateRegKey(root, classKey + L"\\InprocServer32", L"", server.ModuleFileName());
        // The class is registered as an in-process server only, so a LocalServer32 key left under
        // the same CLSID is removed.
        DeleteRegKey(root, classKey + L"\\LocalServer32");
        if (const wchar_t* model = ThreadingModelName(FThreadingModel))
            CreateRegKey(root, classKey + L"\\InprocServer32", L"ThreadingModel", model);
        CreateRegKey(root, FProgId, L"", FDescription);
        CreateRegKey(root, FProgId + L"\\Clsid", L"", GuidToString(FClassId));
        CreateRegKey(root, classKey + L"\\ProgID", L"", FProgId);

        TLIBATTR* attributes = nullptr;
        OleCheck(server.TypeLibrary().GetLibAttr(&attributes));
        // Two 16-bit numbers and a point take at most 11 characters, as in 65535.65535, so 32 are
        // ample.
        wchar_t version[32];
        std::swprintf(version, 32, L"%d.%d", attributes->wMajorVerNum, attributes->wMinorVerNum);
        // The GUID is turned into text before ReleaseTLibAttr, because the structure must not be
        // read after that call.
        const std::wstring libraryId = GuidToString(attributes->guid);
        server.TypeLibrary().ReleaseTLibAttr(attributes);
        CreateRegKey(root, classKey + L"\\Version", L"", version);
        CreateRegKey(root, classKey + L"\\TypeLib", L"", libraryId);
    } else {
        // Subkeys go before their parents, since a plain RegDeleteKey refuses a key that still has
        // subkeys; the class key itself therefore comes last.
        DeleteRegKey(root, classKey + L"\\TypeLib");
        DeleteRegKey(root, classKey + L"\\Version");
        DeleteRegKey(root, classKey + L"\\ProgID");
        DeleteRegKey(root, FProgId + L"\\Clsid");
        DeleteRegKey(root, FProgId);
        DeleteRegKey(root, classKey + L"\\InprocServer32");
        DeleteRegKey(root, classKey + L"\\LocalServer32");
        DeleteRegKey(root, classKey);
    }
}

} // namespace QRCodeGenerator::Com
