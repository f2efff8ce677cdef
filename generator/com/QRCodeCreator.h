#pragma once
// TQRCodeCreator: the automation object of co-class QRCodeCreator. It wraps one
// TQCodeGenerator and answers IUnknown, IDispatch, IQRCodeCreator,
// ISupportErrorInfo and IProvideClassInfo. IDispatch goes through the type
// information; every IQRCodeCreator member converts its failures into an
// HRESULT with error information. Apartment threaded: no member locks.
//
// It can be aggregated. Its own IUnknown (the inner one, not delegating) keeps
// the reference count and answers QueryInterface; the IUnknown methods of all
// other interfaces go to the controlling IUnknown: the outer object when
// aggregated, else that inner one. The outer object holds the inner IUnknown
// and is not referenced back, so releasing it releases the object.

#include <windows.h>
#include <oaidl.h>
#include <ocidl.h>

#include <atomic>

#include "generator/QCodeGenerator.h"
#include "generator/typelib/Tessera_TLB.h"

namespace QRCodeGenerator::Com {

class TAutoObjectFactory;

class TQRCodeCreator final : public Tessera_TLB::IQRCodeCreator, public ISupportErrorInfo, public IProvideClassInfo {
public:
    // The creator the class factory calls: a new object, its interface riid.
    // With an outer object (the factory lets only IID_IUnknown through) that is
    // the inner IUnknown.
    static HRESULT Create(TAutoObjectFactory& factory, IUnknown* outer, REFIID riid, void** object);

    // IUnknown of every interface but the inner one: to the controlling IUnknown.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID riid, LCID locale, WORD flags, DISPPARAMS* parameters,
                                     VARIANT* result, EXCEPINFO* exception, UINT* argumentError) override;

    // IQRCodeCreator
    HRESULT STDMETHODCALLTYPE get_Color(LONG* Value) override;
    HRESULT STDMETHODCALLTYPE put_Color(LONG Value) override;
    HRESULT STDMETHODCALLTYPE get_BackgroundColor(LONG* Value) override;
    HRESULT STDMETHODCALLTYPE put_BackgroundColor(LONG Value) override;
    HRESULT STDMETHODCALLTYPE get_Size(LONG* Value) override;
    HRESULT STDMETHODCALLTYPE put_Size(LONG Value) override;
    HRESULT STDMETHODCALLTYPE get_QuietZone(LONG* Value) override;
    HRESULT STDMETHODCALLTYPE put_QuietZone(LONG Value) override;
    HRESULT STDMETHODCALLTYPE get_Encoding(Tessera_TLB::TQREncoding* Value) override;
    HRESULT STDMETHODCALLTYPE put_Encoding(Tessera_TLB::TQREncoding Value) override;
    HRESULT STDMETHODCALLTYPE get_Data(BSTR* Value) override;
    HRESULT STDMETHODCALLTYPE put_Data(BSTR Value) override;
    HRESULT STDMETHODCALLTYPE SaveBitmap(VARIANT Dst) override;
    HRESULT STDMETHODCALLTYPE SavePNG(VARIANT Dst) override;
    HRESULT STDMETHODCALLTYPE GetMatrix(VARIANT* Result) override;

    // ISupportErrorInfo
    HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) override;
    // IProvideClassInfo
    HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** info) override;

private:
    // The object's own IUnknown, the identity of a stand-alone object.
    class TInnerUnknown final : public IUnknown {
    public:
        explicit TInnerUnknown(TQRCodeCreator& owner) noexcept : FOwner(owner) {}
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
        ULONG STDMETHODCALLTYPE AddRef() override;
        ULONG STDMETHODCALLTYPE Release() override;

    private:
        TQRCodeCreator& FOwner;
    };

    TQRCodeCreator(TAutoObjectFactory& factory, IUnknown* outer);
    ~TQRCodeCreator();

    template <class Body>
    HRESULT Safely(Body&& body) noexcept;
    // The interfaces besides IUnknown; null for any other riid.
    void* InterfaceFor(REFIID riid) noexcept;

    TAutoObjectFactory& FFactory;
    TInnerUnknown FInner{*this};
    IUnknown* FControlling; // the outer object, or &FInner
    std::atomic<ULONG> FReferenceCount{1};
    TQCodeGenerator FGenerator;
};

} // namespace QRCodeGenerator::Com
