// Self-registration called directly in one process: DllInstall per user (any
// letter case) and the machine-wide DllRegisterServer after it, unregistration
// that passes over missing keys, and DllInstall undoing a registration that
// failed half-way. Run on its own (--registration): it unregisters the server.

#include "ClientChecks.h"

#include <string>

namespace {

using TRegisterServer = HRESULT(STDAPICALLTYPE*)();
using TInstall = HRESULT(STDAPICALLTYPE*)(BOOL, LPCWSTR);

const std::wstring ClassKey = L"CLSID\\{6DEA103C-F8D3-48D4-BACA-7BF4025D6C05}";
const std::wstring ProgIdKey = L"Tessera.QRCodeCreator";
const std::wstring UserClasses = L"Software\\Classes\\";
const std::wstring MachineClasses = L"Software\\Classes\\";

bool KeyExists(HKEY root, const std::wstring& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

bool UserKeys() { return KeyExists(HKEY_CURRENT_USER, UserClasses + ClassKey + L"\\InprocServer32"); }
bool MachineKeys() { return KeyExists(HKEY_LOCAL_MACHINE, MachineClasses + ClassKey + L"\\InprocServer32"); }
bool AnyUserKey() {
    return KeyExists(HKEY_CURRENT_USER, UserClasses + ClassKey) || KeyExists(HKEY_CURRENT_USER, UserClasses + ProgIdKey);
}

} // namespace

void CheckRegistration(TCheckList& checks, const TClientSetting& setting) {
    HMODULE library = LoadLibraryW(setting.DllPath.c_str());
    auto entry = [&](const char* name) { return reinterpret_cast<void*>(GetProcAddress(library, name)); };
    auto registerServer = reinterpret_cast<TRegisterServer>(entry("DllRegisterServer"));
    auto unregisterServer = reinterpret_cast<TRegisterServer>(entry("DllUnregisterServer"));
    auto install = reinterpret_cast<TInstall>(entry("DllInstall"));
    if (!checks.Check(library && registerServer && unregisterServer && install, "registration: exports found"))
        return;

    unregisterServer();
    HRESULT result = install(TRUE, L"USER");
    checks.Check(result == S_OK && UserKeys() && !MachineKeys(),
                 "registration: DllInstall(TRUE, \"USER\") writes under HKCU\\Software\\Classes only", HexResult(result));
    result = registerServer();
    checks.Check(result == S_OK && MachineKeys(), "registration: a later DllRegisterServer in the same process is machine-wide",
                 HexResult(result));
    result = install(FALSE, L"uSeR");
    checks.Check(result == S_OK && !AnyUserKey() && MachineKeys(),
                 "registration: DllInstall(FALSE, \"uSeR\") removes the per-user keys only", HexResult(result));

    // A volatile ProgID key: the non-volatile sub-key "Clsid" cannot be made
    // below it, so the registration stops half-way and DllInstall undoes it.
    HKEY blocker = nullptr;
    const std::wstring blockerPath = UserClasses + ProgIdKey;
    const bool blocked = RegCreateKeyExW(HKEY_CURRENT_USER, blockerPath.c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                                         KEY_ALL_ACCESS, nullptr, &blocker, nullptr) == ERROR_SUCCESS;
    if (blocker)
        RegCloseKey(blocker);
    result = install(TRUE, L"user");
    const bool undone = !KeyExists(HKEY_CURRENT_USER, UserClasses + ClassKey);
    RegDeleteKeyW(HKEY_CURRENT_USER, blockerPath.c_str());
    checks.Check(blocked && result == E_FAIL && undone,
                 "registration: a per-user registration failing half-way returns E_FAIL and is undone", HexResult(result));

    result = unregisterServer();
    checks.Check(result == S_OK && !MachineKeys() && !KeyExists(HKEY_LOCAL_MACHINE, MachineClasses + ClassKey),
                 "registration: DllUnregisterServer removes the machine-wide keys", HexResult(result));
    result = unregisterServer();
    checks.Check(result == S_OK, "registration: DllUnregisterServer again passes over the missing keys", HexResult(result));
    FreeLibrary(library);
}
