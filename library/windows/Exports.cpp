// The five exports of Tessera.dll (Tessera.def): class objects, unloading, and
// self-registration machine-wide or, through DllInstall "user", per user.

#include <objbase.h>
#include <windows.h>

#include <cwctype>

#include "generator/com/AutoObjectFactory.h"
#include "generator/com/ComServer.h"

using QRCodeGenerator::Com::TAutoObjectFactory;
using QRCodeGenerator::Com::TComServer;

extern "C" HRESULT WINAPI DllInstall(BOOL install, LPCWSTR commandLine);

STDAPI DllGetClassObject(REFCLSID classId, REFIID riid, LPVOID* object) {
    // The null test has to come before the pointer is cleared. After the clearing, an unknown
    // class leaves the caller with null and not with an old value.
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    TAutoObjectFactory* factory = TComServer::Instance().FindFactory(classId);
    if (factory == nullptr) return CLASS_E_CLASSNOTAVAILABLE;
    return factory->QueryInterface(riid, object);
}

STDAPI DllCanUnloadNow() { return TComServer::Instance().CanUnloadNow(); }

STDAPI DllRegisterServer() {
    // No C++ exception may cross this C boundary, so whatever is thrown becomes E_FAIL, the value
    // DllInstall tests for.
    try {
        TComServer::Instance().UpdateRegistry(true);
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

STDAPI DllUnregisterServer() {
    try {
        TComServer::Instance().UpdateRegistry(false);
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

namespace {

// True when the whole string is "user" in any letter case: "USER" matches, "use" and "users" do
// not, because both strings must end together. Null counts as no match and so selects machine-wide
// registration.
bool IsUserCommand(LPCWSTR commandLine) {
    if (commandLine == nullptr) return false;
    const wchar_t* expected = L"user";
    for (; *commandLine != L'\0' && *expected != L'\0'; ++commandLine, ++expected)
        if (std::towlower(*commandLine) != *expected) return false;
    return *commandLine == L'\0' && *expected == L'\0';
}

// Restores the registration scope in force before DllInstall.
class TPerUserScope {
public:
    explicit TPerUserScope(bool perUser) : FPrevious(TComServer::Instance().PerUserRegistration()) {
        TComServer::Instance().SetPerUserRegistration(perUser);
    }
    ~TPerUserScope() { TComServer::Instance().SetPerUserRegistration(FPrevious); }
    TPerUserScope(const TPerUserScope&) = delete;
    TPerUserScope& operator=(const TPerUserScope&) = delete;

private:
    bool FPrevious;
};

} // namespace

extern "C" HRESULT WINAPI DllInstall(BOOL install, LPCWSTR commandLine) {
    // The guard must outlive both calls below, so that a clean-up after a failed registration
    // works in the same scope as the registration itself.
    TPerUserScope scope(IsUserCommand(commandLine));
    if (!install) return DllUnregisterServer();
    const HRESULT result = DllRegisterServer();
    // The result of the removal is dropped; the caller still gets the E_FAIL of the registration.
    if (result == E_FAIL) DllUnregisterServer(); // removes what the failed registration wrote
    return result;
}
