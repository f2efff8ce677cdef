// Aggregation: an outer object created with the generator object inside it
// (CoCreateInstance with pUnkOuter). Only IID_IUnknown may be asked for then;
// the inner IUnknown does not delegate, every other interface delegates
// QueryInterface, AddRef and Release to the outer object; the outer object's
// last release frees the inner one. Counts are read on both sides.

#include "ComTestSupport.h"

#include <gtest/gtest.h>
#include <objidl.h>
#include <ocidl.h>
#include <oleauto.h>

namespace {

using TCanUnloadNow = HRESULT(STDAPICALLTYPE*)();

// DllCanUnloadNow of the Tessera.dll that COM loaded: S_OK once no object lives.
HRESULT CanUnloadNow() {
    HMODULE dll = GetModuleHandleW(L"Tessera.dll");
    auto canUnload =
        dll ? reinterpret_cast<TCanUnloadNow>(reinterpret_cast<void*>(GetProcAddress(dll, "DllCanUnloadNow")))
            : nullptr;
    return canUnload ? canUnload() : E_FAIL;
}

// An aggregating object with an interface of its own (IPersist). It hands out
// the inner object's interfaces through its QueryInterface and counts its own
// references; on the last release it drops a cached inner interface the way
// the aggregation rules say (guard the count, AddRef, Release the cached
// pointer) and then the inner IUnknown.
class TOuterObject final : public IPersist {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) return E_POINTER;
        ++Queries;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPersist)) {
            *object = static_cast<IPersist*>(this);
            AddRef();
            return S_OK;
        }
        if (Inner) return Inner->QueryInterface(riid, object);
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++References; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG count = --References;
        if (count == 0) Destroy();
        return count;
    }
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* id) override {
        *id = GUID_NULL;
        return S_OK;
    }

    // Aggregates a new generator object; with cache, keeps its IQRCodeCreator
    // without counting it against the outer object.
    HRESULT Aggregate(bool cache) {
        const HRESULT result = CoCreateInstance(CLSID_QRCodeCreator, static_cast<IPersist*>(this), CLSCTX_INPROC_SERVER,
                                                IID_IUnknown, reinterpret_cast<void**>(&Inner));
        if (SUCCEEDED(result) && cache &&
            SUCCEEDED(Inner->QueryInterface(IID_IQRCodeCreator, reinterpret_cast<void**>(&Cached))))
            Release();
        return result;
    }

    ULONG References = 1;
    int Queries = 0;
    IUnknown* Inner = nullptr;
    IQRCodeCreator* Cached = nullptr;
    bool Destroyed = false;
    ULONG InnerCountAtRelease = ~0u;

private:
    void Destroy() {
        References = 1;
        if (Cached) {
            AddRef();
            Cached->Release();
            Cached = nullptr;
        }
        if (Inner) InnerCountAtRelease = Inner->Release();
        Inner = nullptr;
        Destroyed = true;
    }
};

// The inner object's own count: AddRef then Release on the inner IUnknown.
ULONG InnerCount(IUnknown* inner) {
    inner->AddRef();
    return inner->Release();
}

IUnknown* IdentityOf(IUnknown* object) {
    IUnknown* identity = nullptr;
    if (FAILED(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)))) return nullptr;
    identity->Release();
    return identity;
}

TEST(Aggregation, WithAnOuterObjectOnlyIUnknownMayBeRequested) {
    for (const IID* riid : {&IID_IQRCodeCreator, &IID_IDispatch, &IID_ISupportErrorInfo, &IID_IProvideClassInfo}) {
        TOuterObject outer;
        void* object = reinterpret_cast<void*>(1);
        const HRESULT result =
            CoCreateInstance(CLSID_QRCodeCreator, static_cast<IPersist*>(&outer), CLSCTX_INPROC_SERVER, *riid, &object);
        EXPECT_EQ(result, CLASS_E_NOAGGREGATION) << HexResult(result);
        EXPECT_EQ(object, nullptr);
        EXPECT_EQ(outer.References, 1u) << "the outer object is not kept";
        EXPECT_EQ(outer.Queries, 0) << "nor asked for anything";
    }
    EXPECT_EQ(CanUnloadNow(), S_OK) << "no object left alive";
}

TEST(Aggregation, TheInnerIUnknownAnswersForItselfAndCountsOnItsOwn) {
    TOuterObject outer;
    HRESULT result = outer.Aggregate(false);
    ASSERT_EQ(result, S_OK) << HexResult(result);
    ASSERT_NE(outer.Inner, nullptr);
    EXPECT_NE(outer.Inner, static_cast<IUnknown*>(&outer));
    EXPECT_EQ(outer.References, 1u) << "creating the inner object takes no outer reference";
    EXPECT_EQ(InnerCount(outer.Inner), 1u);

    IUnknown* again = nullptr;
    result = outer.Inner->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&again));
    EXPECT_EQ(result, S_OK);
    EXPECT_EQ(again, outer.Inner) << "the inner IUnknown, not the outer object's";
    EXPECT_EQ(InnerCount(outer.Inner), 2u);
    EXPECT_EQ(outer.References, 1u);
    if (again) again->Release();

    // The outer object's own interface is not the inner IUnknown's to give.
    void* persist = reinterpret_cast<void*>(1);
    EXPECT_EQ(outer.Inner->QueryInterface(IID_IPersist, &persist), E_NOINTERFACE);
    EXPECT_EQ(persist, nullptr);
    EXPECT_EQ(outer.Queries, 0) << "the inner IUnknown never asks the outer object";

    outer.Release();
    EXPECT_TRUE(outer.Destroyed);
    EXPECT_EQ(outer.InnerCountAtRelease, 0u);
}

struct TDelegatingCase {
    const IID* Id;
    const char* Name;
};

void PrintTo(const TDelegatingCase& c, std::ostream* out) { *out << c.Name; }

class AggregationDelegates : public ::testing::TestWithParam<TDelegatingCase> {};

// Each interface of the inner object: QueryInterface, AddRef and Release reach
// the outer object; the identity is the outer object's.
TEST_P(AggregationDelegates, ToTheOuterObject) {
    TOuterObject outer;
    ASSERT_EQ(outer.Aggregate(false), S_OK);
    IUnknown* face = nullptr;
    ASSERT_EQ(outer.QueryInterface(*GetParam().Id, reinterpret_cast<void**>(&face)), S_OK);
    ASSERT_NE(face, nullptr);
    EXPECT_NE(face, outer.Inner);
    EXPECT_EQ(outer.References, 2u) << "the interface handed out counts on the outer object";
    EXPECT_EQ(InnerCount(outer.Inner), 1u) << "and not on the inner one";

    EXPECT_EQ(face->AddRef(), 3u);
    EXPECT_EQ(face->Release(), 2u);
    EXPECT_EQ(IdentityOf(face), static_cast<IUnknown*>(&outer)) << "one identity: the outer object";

    const int queries = outer.Queries;
    IPersist* persist = nullptr;
    EXPECT_EQ(face->QueryInterface(IID_IPersist, reinterpret_cast<void**>(&persist)), S_OK)
        << "the outer object's own interface, through the inner object's";
    EXPECT_EQ(persist, static_cast<IPersist*>(&outer));
    EXPECT_EQ(outer.Queries, queries + 1);
    if (persist) persist->Release();

    face->Release();
    EXPECT_EQ(outer.References, 1u);
    EXPECT_FALSE(outer.Destroyed);
    outer.Release();
    EXPECT_TRUE(outer.Destroyed);
    EXPECT_EQ(outer.InnerCountAtRelease, 0u);
}

INSTANTIATE_TEST_SUITE_P(, AggregationDelegates,
                         ::testing::Values(TDelegatingCase{&IID_IQRCodeCreator, "IQRCodeCreator"},
                                           TDelegatingCase{&IID_IDispatch, "IDispatch"},
                                           TDelegatingCase{&IID_ISupportErrorInfo, "ISupportErrorInfo"},
                                           TDelegatingCase{&IID_IProvideClassInfo, "IProvideClassInfo"}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The usual outer object keeps the inner IQRCodeCreator from the start and
// releases it and then the inner IUnknown on its own last release: the object
// works through the outer object early and late bound, stays alive as long as
// the outer object, and goes with it.
TEST(Aggregation, TheOuterObjectsLastReleaseFreesTheInnerObject) {
    {
        TOuterObject outer;
        ASSERT_EQ(outer.Aggregate(true), S_OK);
        ASSERT_NE(outer.Cached, nullptr);
        EXPECT_EQ(outer.References, 1u) << "the cached interface is not counted";

        IQRCodeCreator* creator = nullptr;
        ASSERT_EQ(outer.QueryInterface(IID_IQRCodeCreator, reinterpret_cast<void**>(&creator)), S_OK);
        EXPECT_EQ(creator, outer.Cached) << "the same interface each time";
        creator->put_Size(321);
        LONG size = 0;
        outer.Cached->get_Size(&size);
        EXPECT_EQ(size, 321);

        BSTR data = SysAllocString(L"HELLO WORLD");
        outer.Cached->put_Data(data);
        SysFreeString(data);
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        VARIANT matrix;
        VariantInit(&matrix);
        const HRESULT invoked =
            creator->Invoke(209, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, &matrix, nullptr, nullptr);
        EXPECT_EQ(invoked, S_OK) << "GetMatrix through IDispatch::Invoke: " << HexResult(invoked);
        EXPECT_EQ(V_VT(&matrix), VT_ARRAY | VT_VARIANT);
        VariantClear(&matrix);
        creator->Release();
        EXPECT_EQ(outer.References, 1u) << "Invoke leaves the count as it was";

        EXPECT_EQ(CanUnloadNow(), S_FALSE) << "while the aggregated object lives";
        outer.Release();
        EXPECT_TRUE(outer.Destroyed);
        EXPECT_EQ(outer.Cached, nullptr);
        EXPECT_EQ(outer.InnerCountAtRelease, 0u) << "the inner IUnknown's release was the last";
    }
    EXPECT_EQ(CanUnloadNow(), S_OK) << "the inner object is gone";
}

} // namespace
