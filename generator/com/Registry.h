#pragma once
// Registry writes and deletes of self-registration, under the classes root of
// the machine (HKEY_CLASSES_ROOT) or of the user (HKCU\Software\Classes).

#include <windows.h>

#include <string>

#include "foundation/core/Exception.h"

namespace QRCodeGenerator::Com {

// A key or value of self-registration could not be written.
class EOleRegistrationError : public Varno::Common::Exception {
public:
    using Exception::Exception;
};

struct TRegistryRoot {
    HKEY Root;
    std::wstring Prefix; // "" or "Software\\Classes\\"
    static TRegistryRoot ForRegistration(bool perUser);
};

// Creates or opens key and writes value (REG_SZ) under valueName (empty: the
// default value). Raises EOleRegistrationError "Error creating system registry entry".
void CreateRegKey(const TRegistryRoot& root, const std::wstring& key, const std::wstring& valueName,
                  const std::wstring& value);
// Deletes key; a key that is missing or cannot be deleted is passed over.
void DeleteRegKey(const TRegistryRoot& root, const std::wstring& key) noexcept;

// {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, upper case, as the registry writes GUIDs.
std::wstring GuidToString(const GUID& guid);

} // namespace QRCodeGenerator::Com
