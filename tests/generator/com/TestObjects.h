#pragma once
// Small COM objects that the destination checks hand to the server: an object
// that is nothing but IUnknown, an IDispatch that may lead to a stream or have
// a default value, and an IStream whose writes fail.

#include <oaidl.h>
#include <objidl.h>

#include <string>

// Reference counts are not kept: the objects live on the checks' stack.
template <class Interface>
class TStackObject : public Interface {
public:
    // The fixed results never reach 0 and nothing is deleted, so an object must outlive every
    // pointer the server holds to it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
};

class TUnknownOnly final : public TStackObject<IUnknown> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        *object = IsEqualIID(riid, IID_IUnknown) ? this : nullptr;
        return *object ? S_OK : E_NOINTERFACE;
    }
};

// QueryInterface for IStream answers inner (when given); DISPID_VALUE reads
// defaultValue (when not empty).
class TDispatchObject final : public TStackObject<IDispatch> {
public:
    TDispatchObject(IStream* inner, std::wstring defaultValue) : FInner(inner), FDefault(std::move(defaultValue)) {}

    // The pointer for IStream comes from the inner object itself, so its reference is counted
    // there and not here.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        *object = nullptr;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch))
            *object = static_cast<IDispatch*>(this);
        else if (IsEqualIID(riid, IID_IStream) && FInner)
            return FInner->QueryInterface(riid, object);
        return *object ? S_OK : E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                                     UINT*) override {
        // The flag is tested as a bit, so a caller that combines DISPATCH_METHOD with
        // DISPATCH_PROPERTYGET still gets the value.
        if (member != DISPID_VALUE || FDefault.empty() || !(flags & DISPATCH_PROPERTYGET) || !result)
            return DISP_E_MEMBERNOTFOUND;
        V_VT(result) = VT_BSTR;
        // Each read allocates a new BSTR that the caller must free, normally with VariantClear.
        V_BSTR(result) = SysAllocString(FDefault.c_str());
        return S_OK;
    }

private:
    // Borrowed and possibly null; it is neither referenced nor released here.
    IStream* FInner;
    std::wstring FDefault;
};

// A stream that holds nothing and refuses every write with STG_E_MEDIUMFULL.
class TFullStream final : public TStackObject<IStream> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        const bool known =
            IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IStream) || IsEqualIID(riid, IID_ISequentialStream);
        *object = known ? static_cast<IStream*>(this) : nullptr;
        return known ? S_OK : E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE Read(void*, ULONG, ULONG* done) override {
        if (done) *done = 0;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG* done) override {
        // Counts attempts, since no write succeeds.
        ++Writes;
        if (done) *done = 0;
        return STG_E_MEDIUMFULL;
    }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER* position) override {
        if (position) position->QuadPart = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return STG_E_MEDIUMFULL; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override {
        ++Commits;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    // The zeroed structure leaves the name pointer null whatever the flag asks for, so the caller
    // has nothing to free.
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* status, DWORD) override {
        *status = STATSTG{};
        status->type = STGTY_STREAM;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

    int Writes = 0;
    int Commits = 0;
};
