// Self-registration called directly in one process: DllInstall per user (any
// letter case) and the machine-wide DllRegisterServer after it, unregistration
// that passes over missing keys, and DllInstall undoing a registration that
// failed half-way. Run on its own (--registration): it unregisters the server.

#include "ComTestSupport.h"

#include <gtest/gtest.h>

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
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

bool UserKeys() { return KeyExists(HKEY_CURRENT_USER, UserClasses + ClassKey + L"\\InprocServer32"); }
bool MachineKeys() { return KeyExists(HKEY_LOCAL_MACHINE, MachineClasses + ClassKey + L"\\InprocServer32"); }
bool AnyUserKey() {
    return KeyExists(HKEY_CURRENT_USER, UserClasses + ClassKey) ||
           KeyExists(HKEY_CURRENT_USER, UserClasses + ProgIdKey);
}

// One sequence: each step starts from the registry the step before left.
TEST(Registration, PerUserThenMachineWideThenUndoneAndUnregistered) {
    HMODULE library = LoadLibraryW(ComTestSetting().DllPath.c_str());
    ASSERT_NE(library, nullptr);
    auto entry = [&](const char* name) { return reinterpret_cast<void*>(GetProcAddress(library, name)); };
    auto registerServer = reinterpret_cast<TRegisterServer>(entry("DllRegisterServer"));
    auto unregisterServer = reinterpret_cast<TRegisterServer>(entry("DllUnregisterServer"));
    auto install = reinterpret_cast<TInstall>(entry("DllInstall"));
    ASSERT_TRUE(registerServer && unregisterServer && install) << "exports found";

    unregisterServer();
    HRESULT result = install(TRUE, L"USER");
    EXPECT_EQ(result, S_OK) << "DllInstall(TRUE, \"USER\"): " << HexResult(result);
    EXPECT_TRUE(UserKeys()) << "it writes under HKCU\\Software\\Classes";
    EXPECT_FALSE(MachineKeys()) << "and nothing machine-wide";

    result = registerServer();
    EXPECT_EQ(result, S_OK) << HexResult(result);
    EXPECT_TRUE(MachineKeys()) << "a later DllRegisterServer in the same process is machine-wide";

    result = install(FALSE, L"uSeR");
    EXPECT_EQ(result, S_OK) << "DllInstall(FALSE, \"uSeR\"): " << HexResult(result);
    EXPECT_FALSE(AnyUserKey()) << "it removes the per-user keys";
    EXPECT_TRUE(MachineKeys()) << "and only those";

    // A volatile ProgID key: the non-volatile sub-key "Clsid" cannot be made
    // below it, so the registration stops half-way and DllInstall undoes it.
    HKEY blocker = nullptr;
    const std::wstring blockerPath = UserClasses + ProgIdKey;
    const bool blocked = RegCreateKeyExW(HKEY_CURRENT_USER, blockerPath.c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                                         KEY_ALL_ACCESS, nullptr, &blocker, nullptr) == ERROR_SUCCESS;
    if (blocker) RegCloseKey(blocker);
    result = install(TRUE, L"user");
    const bool undone = !KeyExists(HKEY_CURRENT_USER, UserClasses + ClassKey);
    RegDeleteKeyW(HKEY_CURRENT_USER, blockerPath.c_str());
    EXPECT_TRUE(blocked) << "the volatile ProgID key";
    EXPECT_EQ(result, E_FAIL) << "a per-user registration failing half-way: " << HexResult(result);
    EXPECT_TRUE(undone) << "is undone";

    result = unregisterServer();
    EXPECT_EQ(result, S_OK) << HexResult(result);
    EXPECT_FALSE(MachineKeys());
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, MachineClasses + ClassKey)) << "the machine-wide keys are gone";
    result = unregisterServer();
    EXPECT_EQ(result, S_OK) << "DllUnregisterServer again passes over the missing keys: " << HexResult(result);
    FreeLibrary(library);
}

} // namespace
