// The exports bound directly (LoadLibrary, GetProcAddress): DllGetClassObject
// for right and wrong CLSIDs and interfaces, the class factory's CreateInstance
// and LockServer, DllCanUnloadNow while objects, locks and factory references
// live, and the unload COM does when it says S_OK.

#include "ComTestSupport.h"

#include <gtest/gtest.h>

#include "TestObjects.h"

namespace {

using TGetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
using TCanUnloadNow = HRESULT(STDAPICALLTYPE*)();

// Tessera.dll loaded once more by this test, with its two exports.
class Server : public ::testing::Test {
protected:
    // The fixture's own LoadLibrary reference keeps the module mapped while its exports are
    // called, even when DllCanUnloadNow answers S_OK. TearDown gives that reference back.
    void SetUp() override {
        Library = LoadLibraryW(ComTestSetting().DllPath.c_str());
        ASSERT_NE(Library, nullptr) << "LoadLibrary Tessera.dll";
        // GetProcAddress returns an untyped function pointer; the signature and calling convention
        // come from the alias alone, so they must match the export.
        GetClassObject =
            reinterpret_cast<TGetClassObject>(reinterpret_cast<void*>(GetProcAddress(Library, "DllGetClassObject")));
        CanUnloadNow =
            reinterpret_cast<TCanUnloadNow>(reinterpret_cast<void*>(GetProcAddress(Library, "DllCanUnloadNow")));
        ASSERT_TRUE(GetClassObject && CanUnloadNow) << "exports DllGetClassObject and DllCanUnloadNow";
    }
    void TearDown() override {
        if (Library) FreeLibrary(Library);
    }

    // The caller owns the returned reference and must release it, or DllCanUnloadNow goes on
    // answering S_FALSE. It is null on failure, so callers test it before use.
    IClassFactory* Factory() {
        IClassFactory* factory = nullptr;
        const HRESULT result =
            GetClassObject(CLSID_QRCodeCreator, IID_IClassFactory, reinterpret_cast<void**>(&factory));
        EXPECT_EQ(result, S_OK) << HexResult(result);
        return factory;
    }

    HMODULE Library = nullptr;
    TGetClassObject GetClassObject = nullptr;
    TCanUnloadNow CanUnloadNow = nullptr;
};

TEST_F(Server, ClassObjectForWrongClassesAndInterfaces) {
    // The answer covers the whole DLL, not this fixture, so it holds only if earlier tests in the
    // process released everything.
    EXPECT_EQ(CanUnloadNow(), S_OK) << "nothing alive";

    // A non-null start value shows that a refused request also clears the out pointer, as COM
    // requires.
    void* out = reinterpret_cast<void*>(1);
    // An interface ID has the same type as a class ID, so it serves here as a CLSID the server
    // does not offer.
    HRESULT result = GetClassObject(IID_IStream, IID_IClassFactory, &out);
    EXPECT_EQ(result, CLASS_E_CLASSNOTAVAILABLE) << "a wrong CLSID: " << HexResult(result);
    EXPECT_EQ(out, nullptr);
    out = reinterpret_cast<void*>(1);
    result = GetClassObject(CLSID_QRCodeCreator, IID_IStream, &out);
    EXPECT_EQ(result, E_NOINTERFACE) << "the class object asked for IStream: " << HexResult(result);
    EXPECT_EQ(out, nullptr);
}

// Follows the server's answer as references come and go. Every object made on the way must be
// released, since a single leftover would turn the final S_OK into S_FALSE.
TEST_F(Server, FactoryCreateInstanceAndUnloadWhileObjectsLive) {
    IClassFactory* factory = Factory();
    ASSERT_NE(factory, nullptr) << "DllGetClassObject gives the class factory";
    EXPECT_EQ(CanUnloadNow(), S_FALSE) << "while a factory reference lives";

    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IQRCodeCreator, nullptr), E_POINTER) << "no out pointer";
    // With an outer object, the inner IUnknown and nothing else (AggregationTest.cpp
    // has the rest of aggregation).
    TUnknownOnly outer;
    void* out = reinterpret_cast<void*>(1);
    // During aggregation the outer object needs the inner object's own IUnknown to control its
    // lifetime, so COM allows no other interface to be requested at creation.
    HRESULT result = factory->CreateInstance(&outer, IID_IQRCodeCreator, &out);
    EXPECT_EQ(result, CLASS_E_NOAGGREGATION) << "an outer object asking for IQRCodeCreator: " << HexResult(result);
    EXPECT_EQ(out, nullptr);
    result = factory->CreateInstance(&outer, IID_IUnknown, &out);
    EXPECT_EQ(result, S_OK) << "an outer object asking for IUnknown: " << HexResult(result);
    ASSERT_NE(out, nullptr);
    EXPECT_NE(out, static_cast<void*>(&outer));
    // A return of 0 means the inner object is gone, so it does not count in the unload checks
    // below.
    EXPECT_EQ(static_cast<IUnknown*>(out)->Release(), 0u) << "the inner IUnknown held the only reference";
    out = reinterpret_cast<void*>(1);
    result = factory->CreateInstance(nullptr, IID_IStream, &out);
    EXPECT_EQ(result, E_NOINTERFACE) << "CreateInstance for IStream: " << HexResult(result);
    EXPECT_EQ(out, nullptr);

    IQRCodeCreator* first = nullptr;
    IQRCodeCreator* second = nullptr;
    factory->CreateInstance(nullptr, IID_IQRCodeCreator, reinterpret_cast<void**>(&first));
    factory->CreateInstance(nullptr, IID_IQRCodeCreator, reinterpret_cast<void**>(&second));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    // Changes one object only; the other must still read the default of 200.
    first->put_Size(123);
    LONG size = 0;
    second->get_Size(&size);
    EXPECT_EQ(size, 200) << "each CreateInstance makes an independent object";

    // The factory goes first, so from here on only the two objects can keep the answer at S_FALSE.
    factory->Release();
    EXPECT_EQ(CanUnloadNow(), S_FALSE) << "while two objects live";
    first->Release();
    EXPECT_EQ(CanUnloadNow(), S_FALSE) << "while one object lives";
    second->Release();
    EXPECT_EQ(CanUnloadNow(), S_OK) << "after the last object";
}

// The lock is taken through one factory reference and given back through another, so the count
// must belong to the server and outlive the factory that raised it.
TEST_F(Server, LockServerKeepsTheDllLoaded) {
    IClassFactory* factory = Factory();
    ASSERT_NE(factory, nullptr);
    HRESULT result = factory->LockServer(TRUE);
    // Released before the check, so that the lock alone accounts for S_FALSE.
    factory->Release();
    EXPECT_EQ(result, S_OK) << HexResult(result);
    EXPECT_EQ(CanUnloadNow(), S_FALSE) << "while a lock is held";

    factory = Factory();
    ASSERT_NE(factory, nullptr);
    result = factory->LockServer(FALSE);
    factory->Release();
    EXPECT_EQ(result, S_OK) << HexResult(result);
    EXPECT_EQ(CanUnloadNow(), S_OK) << "after the lock is released";
}

// COM loaded the DLL for CoCreateInstance; with nothing alive it unloads it
// (process detach runs the shutdown of the start-up table).
TEST(ServerUnload, CoFreeUnusedLibrariesUnloadsTheDllAndItLoadsAgain) {
    // This test does not use the Server fixture, whose own LoadLibrary reference would keep the
    // module loaded.
    IQRCodeCreator* creator = CreateCreator();
    ASSERT_NE(creator, nullptr);
    creator->Release();
    // A delay of 0 asks COM to unload at once; with the default delay the DLL could still be
    // loaded at the next check.
    CoFreeUnusedLibrariesEx(0, 0);
    // GetModuleHandleW adds no reference, so looking for the module does not keep it loaded.
    EXPECT_EQ(GetModuleHandleW(L"Tessera.dll"), nullptr) << "unloaded once DllCanUnloadNow says S_OK";
    IQRCodeCreator* again = CreateCreator();
    EXPECT_NE(again, nullptr) << "the DLL loads again after an unload";
    if (again) again->Release();
}

} // namespace
