// The exports bound directly (LoadLibrary, GetProcAddress): DllGetClassObject
// for right and wrong CLSIDs and interfaces, the class factory's CreateInstance
// and LockServer, DllCanUnloadNow while objects, locks and factory references
// live, and the unload COM does when it says S_OK.

#include "ClientChecks.h"

#include "TestObjects.h"

namespace {

using TGetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
using TCanUnloadNow = HRESULT(STDAPICALLTYPE*)();

} // namespace

void CheckServer(TCheckList& checks, const TClientSetting& setting) {
    HMODULE library = LoadLibraryW(setting.DllPath.c_str());
    if (!checks.Check(library != nullptr, "server: LoadLibrary Tessera.dll"))
        return;
    auto getClassObject = reinterpret_cast<TGetClassObject>(reinterpret_cast<void*>(GetProcAddress(library, "DllGetClassObject")));
    auto canUnloadNow = reinterpret_cast<TCanUnloadNow>(reinterpret_cast<void*>(GetProcAddress(library, "DllCanUnloadNow")));
    if (!checks.Check(getClassObject && canUnloadNow, "server: exports DllGetClassObject and DllCanUnloadNow")) {
        FreeLibrary(library);
        return;
    }

    checks.Check(canUnloadNow() == S_OK, "server: DllCanUnloadNow S_OK with nothing alive");

    void* out = reinterpret_cast<void*>(1);
    HRESULT result = getClassObject(IID_IStream, IID_IClassFactory, &out);
    checks.Check(result == CLASS_E_CLASSNOTAVAILABLE && out == nullptr,
                 "server: DllGetClassObject with a wrong CLSID: CLASS_E_CLASSNOTAVAILABLE, null out pointer", HexResult(result));
    out = reinterpret_cast<void*>(1);
    result = getClassObject(CLSID_QRCodeCreator, IID_IStream, &out);
    checks.Check(result == E_NOINTERFACE && out == nullptr, "server: class object asked for IStream: E_NOINTERFACE",
                 HexResult(result));

    IClassFactory* factory = nullptr;
    result = getClassObject(CLSID_QRCodeCreator, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (!checks.Check(result == S_OK && factory, "server: DllGetClassObject gives the class factory", HexResult(result))) {
        FreeLibrary(library);
        return;
    }
    checks.Check(canUnloadNow() == S_FALSE, "server: DllCanUnloadNow S_FALSE while a factory reference lives");

    checks.Check(factory->CreateInstance(nullptr, IID_IQRCodeCreator, nullptr) == E_POINTER,
                 "server: CreateInstance without an out pointer: E_POINTER");
    TUnknownOnly outer;
    out = reinterpret_cast<void*>(1);
    result = factory->CreateInstance(&outer, IID_IUnknown, &out);
    checks.Check(result == CLASS_E_NOAGGREGATION && out == nullptr, "server: aggregation refused (CLASS_E_NOAGGREGATION)",
                 HexResult(result));
    out = reinterpret_cast<void*>(1);
    result = factory->CreateInstance(nullptr, IID_IStream, &out);
    checks.Check(result == E_NOINTERFACE && out == nullptr, "server: CreateInstance for IStream: E_NOINTERFACE", HexResult(result));

    IQRCodeCreator* first = nullptr;
    IQRCodeCreator* second = nullptr;
    factory->CreateInstance(nullptr, IID_IQRCodeCreator, reinterpret_cast<void**>(&first));
    factory->CreateInstance(nullptr, IID_IQRCodeCreator, reinterpret_cast<void**>(&second));
    bool independent = first && second && first != second;
    if (independent) {
        first->put_Size(123);
        LONG size = 0;
        second->get_Size(&size);
        independent = size == 200;
    }
    checks.Check(independent, "server: each CreateInstance makes an independent object");
    factory->Release();
    checks.Check(canUnloadNow() == S_FALSE, "server: DllCanUnloadNow S_FALSE while two objects live");
    if (first)
        first->Release();
    checks.Check(canUnloadNow() == S_FALSE, "server: DllCanUnloadNow S_FALSE while one object lives");
    if (second)
        second->Release();
    checks.Check(canUnloadNow() == S_OK, "server: DllCanUnloadNow S_OK after the last object");

    factory = nullptr;
    getClassObject(CLSID_QRCodeCreator, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (factory) {
        result = factory->LockServer(TRUE);
        factory->Release();
        checks.Check(result == S_OK && canUnloadNow() == S_FALSE, "server: DllCanUnloadNow S_FALSE while a lock is held",
                     HexResult(result));
        factory = nullptr;
        getClassObject(CLSID_QRCodeCreator, IID_IClassFactory, reinterpret_cast<void**>(&factory));
        result = factory->LockServer(FALSE);
        factory->Release();
        checks.Check(result == S_OK && canUnloadNow() == S_OK, "server: DllCanUnloadNow S_OK after the lock is released",
                     HexResult(result));
    }
    FreeLibrary(library);

    // COM loaded the DLL for CoCreateInstance; with nothing alive it unloads it
    // (process detach runs the shutdown of the start-up table).
    CoFreeUnusedLibrariesEx(0, 0);
    checks.Check(GetModuleHandleW(L"Tessera.dll") == nullptr,
                 "server: CoFreeUnusedLibrariesEx unloads the DLL once DllCanUnloadNow says S_OK");
    IQRCodeCreator* again = CreateCreator();
    checks.Check(again != nullptr, "server: the DLL loads again after an unload");
    if (again)
        again->Release();
}
