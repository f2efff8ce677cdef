/*
 * Writes and removes the registry entries of self-registration below a root chosen once, so
 * callers use the same relative keys for machine and user.
 */
#include "generator/com/Registry.h"

#include <cwchar>

#include "foundation/core/Raise.h"

namespace QRCodeGenerator::Com {

TRegistryRoot TRegistryRoot::ForRegistration(bool perUser) {
    // The prefix ends in a backslash because keys are appended directly: "CLSID" becomes
    // "Software\Classes\CLSID".
    if (perUser) return {HKEY_CURRENT_USER, L"Software\\Classes\\"};
    return {HKEY_CLASSES_ROOT, L""};
}

void CreateRegKey(const TRegistryRoot& root, const std::wstring& key, const std::wstring& valueName,
                  const std::wstring& value) {
    const std::wstring path = root.Prefix + key;
    HKEY handle = nullptr;
    // Missing parent keys are created along the way.
    LONG status = RegCreateKeyExW(root.Root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr, &handle, nullptr);
    if (status == ERROR_SUCCESS) {
        // A null name selects the default value. The size counts bytes including the terminator:
        // "abc" gives (3 + 1) * 2 = 8.
        status = RegSetValueExW(handle, valueName.empty() ? nullptr : valueName.c_str(), 0, REG_SZ,
                                reinterpret_cast<const BYTE*>(value.c_str()),
                                static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(handle);
    }
    // Checked after the handle is closed, so a failed write does not leak it. The key itself
    // stays.
    if (status != ERROR_SUCCESS) Raise(EOleRegistrationError("Error creating system registry entry"));
}

void DeleteRegKey(const TRegistryRoot& root, const std::wstring& key) noexcept {
    const std::wstring path = root.Prefix + key;
    // RegDeleteKeyW refuses a key that has subkeys, so callers must delete the children first.
    RegDeleteKeyW(root.Root, path.c_str());
}

std::wstring GuidToString(const GUID& guid) {
    // The text has 38 characters, so 39 with its terminator.
    wchar_t text[40];
    std::swprintf(text, 40, L"{%08lX-%04hX-%04hX-%02hhX%02hhX-%02hhX%02hhX%02hhX%02hhX%02hhX%02hhX}",
                  static_cast<unsigned long>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
                  guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return text;
}

} // namespace QRCodeGenerator::Com
