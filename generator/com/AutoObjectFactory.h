#pragma once
// The class factory of an automation class: it reads the co-class and its
// default dual interface from the server's type library, creates one new
// object per CreateInstance, and writes and deletes the class's registry keys.

#include <windows.h>
#include <oaidl.h>

#include <atomic>
#include <string>

#include "generator/com/ComPtr.h"

namespace QRCodeGenerator::Com {

class TAutoObjectFactory;

// Makes a new object of the class and returns its interface riid (the object's
// own reference dropped again on failure). With an outer object, riid is
// IID_IUnknown and the answer the object's inner, non-delegating IUnknown.
using TObjectCreator = HRESULT (*)(TAutoObjectFactory& factory, IUnknown* outer, REFIID riid, void** object);

enum class TThreadingModel { tmSingle, tmApartment, tmFree, tmBoth };

class TAutoObjectFactory final : public IClassFactory {
public:
    // Raises when the type library lacks the co-class ("Type information missing
    // for class %s"), its default interface ("Dispatch interface missing from
    // class %s") or the interface is no dual interface ("Incorrect type
    // information for class %s").
    TAutoObjectFactory(const CLSID& classId, TThreadingModel threadingModel, TObjectCreator creator);
    ~TAutoObjectFactory();
    TAutoObjectFactory(const TAutoObjectFactory&) = delete;
    TAutoObjectFactory& operator=(const TAutoObjectFactory&) = delete;

    const CLSID& ClassId() const noexcept { return FClassId; }
    const std::wstring& ClassName() const noexcept { return FClassName; }
    const std::wstring& Description() const noexcept { return FDescription; }
    // Type library name, a point, the class name: "Tessera.QRCodeCreator".
    const std::wstring& ProgId() const noexcept { return FProgId; }
    // The co-class (IProvideClassInfo).
    ITypeInfo* ClassInfo() const noexcept { return FClassInfo.Get(); }
    // The default interface as IDispatch::GetTypeInfo gives it.
    ITypeInfo* DispatchTypeInfo() const noexcept { return FDispatchTypeInfo.Get(); }
    // The vtable side of the dual interface, for GetIDsOfNames and Invoke.
    ITypeInfo* InterfaceTypeInfo() const noexcept { return FInterfaceTypeInfo.Get(); }
    const IID& InterfaceId() const noexcept { return FInterfaceId; }

    // References held by clients (DllCanUnloadNow).
    long ReferenceCount() const noexcept { return FReferenceCount.load(); }

    void UpdateRegistry(bool registering);

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // IClassFactory
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

private:
    CLSID FClassId;
    TThreadingModel FThreadingModel;
    TObjectCreator FCreator;
    std::wstring FClassName;
    std::wstring FDescription;
    std::wstring FProgId;
    TComPtr<ITypeInfo> FClassInfo;
    TComPtr<ITypeInfo> FDispatchTypeInfo;
    TComPtr<ITypeInfo> FInterfaceTypeInfo;
    IID FInterfaceId{};
    std::atomic<long> FReferenceCount{0};
};

} // namespace QRCodeGenerator::Com
