#pragma once
// The in-process COM server: the module's handle and file name, the class
// factories registered at load, the counts behind DllCanUnloadNow, the type
// library, and self-registration machine-wide or per user.

#include <windows.h>
#include <oaidl.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "generator/com/ComPtr.h"

namespace QRCodeGenerator::Com {

class TAutoObjectFactory;

class TComServer {
public:
    static TComServer& Instance() noexcept;

    // Set by the library entry before any factory exists.
    void SetModule(HMODULE module) noexcept { FModule = module; }
    HMODULE Module() const noexcept { return FModule; }
    // The module's full path in long-name form.
    const std::wstring& ModuleFileName();

    // The type library embedded as resource TYPELIB 1, loaded on first use
    // (LoadTypeLibEx, REGKIND_NONE).
    ITypeLib& TypeLibrary();
    // The type library's name ("Tessera"), the first part of every ProgID.
    const std::wstring& TypeLibraryName();

    void AddFactory(std::unique_ptr<TAutoObjectFactory> factory);
    TAutoObjectFactory* FindFactory(const CLSID& classId) const noexcept;
    // Frees the factories and the type library (library unload).
    void ReleaseFactories() noexcept;

    // Live objects and LockServer locks together.
    void CountObject(bool created) noexcept;
    long ObjectCount() const noexcept { return FObjectCount.load(); }
    // S_FALSE while an object, a lock or a factory reference lives.
    HRESULT CanUnloadNow() const noexcept;

    // Registration goes under HKEY_CURRENT_USER\Software\Classes when true.
    bool PerUserRegistration() const noexcept { return FPerUser; }
    void SetPerUserRegistration(bool value) noexcept { FPerUser = value; }

    // Registers (or unregisters) the type library and every factory's keys;
    // raises on the first failure of a registration.
    void UpdateRegistry(bool registering);

private:
    TComServer() = default;

    HMODULE FModule = nullptr;
    std::wstring FModuleFileName;
    TComPtr<ITypeLib> FTypeLibrary;
    std::wstring FTypeLibraryName;
    std::vector<std::unique_ptr<TAutoObjectFactory>> FFactories;
    std::atomic<long> FObjectCount{0};
    bool FPerUser = false;
};

} // namespace QRCodeGenerator::Com
