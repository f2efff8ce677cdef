/*
 * Exposes one picture generator to automation clients, early bound through the interface or late
 * bound through Invoke, which ends in the same members. Create makes the object with one
 * reference, and every later AddRef and Release on a public interface travels through FControlling
 * to whichever object owns the lifetime. Properties go directly to FGenerator and keep their
 * values there for the operations that follow. Text, saving and matrix calls that can raise run
 * inside Safely, so that no exception crosses the COM boundary. Type information comes from the
 * factory, which must outlive the object.
 */
#include "generator/com/QRCodeCreator.h"

#include <oleauto.h>

#include <new>
#include <string>

#include "generator/com/AutoObjectFactory.h"
#include "generator/com/ComServer.h"
#include "generator/com/ErrorConversion.h"
#include "generator/com/MatrixArray.h"
#include "generator/com/OleError.h"
#include "generator/com/VariantDestination.h"

namespace QRCodeGenerator::Com {

using Tessera_TLB::IID_IQRCodeCreator;
using Tessera_TLB::TQREncoding;

// The source of the error information of every member.
static const wchar_t* const ErrorSource = L"Tessera.QRCodeCreator";

// The count starts at 1 for this function. A successful query makes it 2 and Release brings it
// back to 1, the caller's; after a failed query Release reaches 0 and deletes the object. With an
// outer object riid must be IID_IUnknown: the reference for any other interface would go to the
// outer object, and Release would destroy this one.
HRESULT TQRCodeCreator::Create(TAutoObjectFactory& factory, IUnknown* outer, REFIID riid, void** object) {
    TQRCodeCreator* created = new (std::nothrow) TQRCodeCreator(factory, outer);
    if (created == nullptr) return E_OUTOFMEMORY;
    const HRESULT result = created->FInner.QueryInterface(riid, object);
    created->FInner.Release();
    return result;
}

// The outer pointer is stored without AddRef; a reference back would form a cycle that keeps both
// objects alive.
TQRCodeCreator::TQRCodeCreator(TAutoObjectFactory& factory, IUnknown* outer)
    : FFactory(factory), FControlling(outer != nullptr ? outer : &FInner) {
    TComServer::Instance().CountObject(true);
}

// Balances the CountObject(true) of the constructor, so each object is counted once in and once
// out.
TQRCodeCreator::~TQRCodeCreator() { TComServer::Instance().CountObject(false); }

// The body returns nothing and signals failure by raising; CallSafely supplies the HRESULT. Being
// noexcept, this would end the process if an exception still got out.
template <class Body>
HRESULT TQRCodeCreator::Safely(Body&& body) noexcept {
    return CallSafely(FFactory.InterfaceId(), ErrorSource, std::forward<Body>(body));
}

// Each base class has its own address inside the object, so the cast to the exact interface must
// come before the conversion to void*. No reference is added here. IID_IUnknown yields null,
// because the inner unknown answers it itself.
void* TQRCodeCreator::InterfaceFor(REFIID riid) noexcept {
    if (IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, IID_IQRCodeCreator))
        return static_cast<Tessera_TLB::IQRCodeCreator*>(this);
    if (IsEqualIID(riid, IID_ISupportErrorInfo)) return static_cast<ISupportErrorInfo*>(this);
    if (IsEqualIID(riid, IID_IProvideClassInfo)) return static_cast<IProvideClassInfo*>(this);
    return nullptr;
}

// ---- IUnknown: the inner one counts and answers; the others delegate

HRESULT STDMETHODCALLTYPE TQRCodeCreator::TInnerUnknown::QueryInterface(REFIID riid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = IsEqualIID(riid, IID_IUnknown) ? static_cast<IUnknown*>(this) : FOwner.InterfaceFor(riid);
    if (*object == nullptr) return E_NOINTERFACE;
    // Through the interface handed out: an aggregated object's outer count
    // grows for every interface but the inner IUnknown.
    static_cast<IUnknown*>(*object)->AddRef();
    // Stand-alone, the AddRef above comes back to FReferenceCount through FControlling;
    // aggregated, it reaches this count only for the inner IUnknown.
    return S_OK;
}

ULONG STDMETHODCALLTYPE TQRCodeCreator::TInnerUnknown::AddRef() { return ++FOwner.FReferenceCount; }

// The delete also destroys this inner object, which is a member of its owner. The result is
// therefore kept in a local, and no member is touched afterwards.
ULONG STDMETHODCALLTYPE TQRCodeCreator::TInnerUnknown::Release() {
    const ULONG count = --FOwner.FReferenceCount;
    if (count == 0) delete &FOwner;
    return count;
}

// Asking the controlling object gives a client the same IUnknown from every interface, as COM
// identity demands.
HRESULT STDMETHODCALLTYPE TQRCodeCreator::QueryInterface(REFIID riid, void** object) {
    return FControlling->QueryInterface(riid, object);
}

ULONG STDMETHODCALLTYPE TQRCodeCreator::AddRef() { return FControlling->AddRef(); }

ULONG STDMETHODCALLTYPE TQRCodeCreator::Release() { return FControlling->Release(); }

// ---- IDispatch through the type information

HRESULT STDMETHODCALLTYPE TQRCodeCreator::GetTypeInfoCount(UINT* count) {
    if (count == nullptr) return E_POINTER;
    *count = 1;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TQRCodeCreator::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
    if (info == nullptr) return E_POINTER;
    *info = nullptr;
    // Only index 0 exists, matching the count of 1 above; the output is already null by then.
    if (index != 0) return DISP_E_BADINDEX;
    *info = FFactory.DispatchTypeInfo();
    (*info)->AddRef();
    // The added reference belongs to the caller, who must release it; the factory's own stays
    // untouched.
    return S_OK;
}

// riid is reserved and, as in DispGetIDsOfNames, not looked at.
HRESULT STDMETHODCALLTYPE TQRCodeCreator::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    return DispGetIDsOfNames(FFactory.InterfaceTypeInfo(), names, count, ids);
}

HRESULT STDMETHODCALLTYPE TQRCodeCreator::Invoke(DISPID member, REFIID riid, LCID, WORD flags, DISPPARAMS* parameters,
                                                 VARIANT* result, EXCEPINFO* exception, UINT* argumentError) {
    // COM reserves this parameter, and IID_NULL is its one valid value.
    if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    // A property put may reach the put function either way.
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF))
        flags |= DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF;
    // The type information calls through the vtable of the pointer it is given as void*, so the
    // cast must select the interface it describes. A put that came in with flags 4 is passed on as
    // 12, both put kinds together.
    return FFactory.InterfaceTypeInfo()->Invoke(static_cast<Tessera_TLB::IQRCodeCreator*>(this), member, flags,
                                                parameters, result, exception, argumentError);
}

// ---- IQRCodeCreator: properties store and return their values unchecked

HRESULT STDMETHODCALLTYPE TQRCodeCreator::get_Color(LONG* Value) {
    if (Value == nullptr) return E_POINTER;
    *Value = FGenerator.GetColor();
    return S_OK;
}
HRESULT STDMETHODCALLTYPE TQRCodeCreator::put_Color(LONG Value) {
    FGenerator.SetColor(Value);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE TQRCodeCreator::get_BackgroundColor(LONG* Value) {
    if (Value == nullptr) return E_POINTER;
    *Value = FGenerator.GetBackgroundColor();
    return S_OK;
}
HRESULT STDMETHODCALLTYPE TQRCodeCreator::put_BackgroundColor(LONG Value) {
    FGenerator.SetBackgroundColor(Value);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE TQRCodeCreator::get_Size(LONG* Value) {
    if (Value == nullptr) return E_POINTER;
    *Value = FGenerator.GetSize();
    return S_OK;
}
HRESULT STDMETHODCALLTYPE TQRCodeCreator::put_Size(LONG Value) {
    FGenerator.SetSize(Value);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE TQRCodeCreator::get_QuietZone(LONG* Value) {
    if (Value == nullptr) return E_POINTER;
    *Value = FGenerator.GetQuietZone();
    return S_OK;
}
HRESULT STDMETHODCALLTYPE TQRCodeCreator::put_QuietZone(LONG Value) {
    FGenerator.SetQuietZone(Value);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE TQRCodeCreator::get_Encoding(TQREncoding* Value) {
    if (Value == nullptr) return E_POINTER;
    *Value = static_cast<TQREncoding>(FGenerator.GetEncoding());
    return S_OK;
}
HRESULT STDMETHODCALLTYPE TQRCodeCreator::put_Encoding(TQREncoding Value) {
    FGenerator.SetEncoding(static_cast<uint32_t>(Value));
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TQRCodeCreator::get_Data(BSTR* Value) {
    if (Value == nullptr) return E_POINTER;
    // A reference, not a copy: the text is copied once, into the BSTR that the caller then owns
    // and frees.
    const std::u16string& data = FGenerator.GetData();
    *Value = nullptr; // the empty text is the null BSTR
    if (data.empty()) return S_OK;
    // The cast below only reinterprets the units, which needs both character types to have the
    // same size.
    static_assert(sizeof(OLECHAR) == sizeof(char16_t));
    *Value = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(data.data()), static_cast<UINT>(data.size()));
    // The text is not empty here, so null can only mean that the allocation failed.
    return *Value != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT STDMETHODCALLTYPE TQRCodeCreator::put_Data(BSTR Value) {
    return Safely([&] {
        const char16_t* units = reinterpret_cast<const char16_t*>(Value);
        // A null BSTR counts as empty text: SysStringLen gives 0 for it, and the literal stands in
        // for the pointer. Taking the length from the BSTR keeps embedded zero characters. Copying
        // may run out of memory, hence Safely.
        FGenerator.SetData(std::u16string(units != nullptr ? units : u"", SysStringLen(Value)));
    });
}

// ---- IQRCodeCreator: operations

HRESULT STDMETHODCALLTYPE TQRCodeCreator::SaveBitmap(VARIANT Dst) {
    return Safely([&] {
        // Built inside the body so that a failed copy of Dst also becomes an HRESULT. The
        // destination is not resolved until the generator opens it.
        TVariantDestination destination(Dst);
        FGenerator.SaveBitmap(destination);
    });
}

HRESULT STDMETHODCALLTYPE TQRCodeCreator::SavePNG(VARIANT Dst) {
    return Safely([&] {
        TVariantDestination destination(Dst);
        FGenerator.SavePNG(destination);
    });
}

HRESULT STDMETHODCALLTYPE TQRCodeCreator::GetMatrix(VARIANT* Result) {
    if (Result == nullptr) return E_POINTER;
    // Result is an output that may hold garbage, so it is initialised rather than cleared. This
    // also meets MatrixToVariant's demand for an empty variant and leaves VT_EMPTY behind on
    // failure.
    VariantInit(Result);
    return Safely([&] { MatrixToVariant(FGenerator.GetMatrix(), *Result); });
}

// ---- ISupportErrorInfo, IProvideClassInfo

HRESULT STDMETHODCALLTYPE TQRCodeCreator::InterfaceSupportsErrorInfo(REFIID riid) {
    // InterfaceFor serves as a plain test here, since it adds no reference; IUnknown needs its own
    // check because InterfaceFor does not know it.
    return IsEqualIID(riid, IID_IUnknown) || InterfaceFor(riid) != nullptr ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE TQRCodeCreator::GetClassInfo(ITypeInfo** info) {
    if (info == nullptr) return E_POINTER;
    *info = FFactory.ClassInfo();
    (*info)->AddRef();
    return S_OK;
}

} // namespace QRCodeGenerator::Com
