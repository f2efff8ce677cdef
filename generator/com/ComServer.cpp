/*
 * Keeps the state that the module's COM side shares: its path, type library, factories and object
 * count. Path, library and library name are found on first use and then kept; each rests on the
 * one before, so SetModule has to come first. Factories read the library while they are
 * constructed, and registration runs from here through each of them. CanUnloadNow joins the object
 * count with the factories' own reference counts.
 */
#include "generator/com/ComServer.h"

#include <oleauto.h>

#include "foundation/core/Raise.h"
#include "generator/com/AutoObjectFactory.h"
#include "generator/com/OleError.h"

namespace QRCodeGenerator::Com {

using Varno::Common::OleCheck;

namespace {

// Optional oleaut32 entries (Vista and later): the per-user type library registration.
using TRegisterTypeLibForUser = HRESULT(WINAPI*)(ITypeLib*, OLECHAR*, OLECHAR*);
using TUnRegisterTypeLibForUser = HRESULT(WINAPI*)(REFGUID, WORD, WORD, LCID, SYSKIND);

// Looks the function up at run time, so the module still loads where oleaut32 does not export it;
// the callers then get null and take the ordinary call.
template <class Function>
Function OleAutomationEntry(const char* name) noexcept {
    HMODULE oleaut = GetModuleHandleW(L"oleaut32.dll");
    return oleaut ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(oleaut, name))) : nullptr;
}

std::wstring FolderOf(const std::wstring& path) {
    const size_t delimiter = path.find_last_of(L"\\/:");
    return delimiter == std::wstring::npos ? std::wstring() : path.substr(0, delimiter + 1);
}

void RegisterTypeLibrary(ITypeLib& library, const std::wstring& path, bool perUser) {
    // The per-user function takes writable strings, so it gets a copy of the constant path.
    std::wstring fullPath = path;
    std::wstring helpFolder = FolderOf(path);
    if (perUser) {
        if (auto forUser = OleAutomationEntry<TRegisterTypeLibForUser>("RegisterTypeLibForUser")) {
            OleCheck(forUser(&library, fullPath.data(), helpFolder.data()));
            return;
        }
    }
    OleCheck(RegisterTypeLib(&library, fullPath.data(), helpFolder.data()));
}

void UnregisterTypeLibrary(ITypeLib& library, bool perUser) {
    TLIBATTR* attributes = nullptr;
    OleCheck(library.GetLibAttr(&attributes));
    // The attributes are copied because the library takes its structure back before they are used.
    const TLIBATTR copy = *attributes;
    library.ReleaseTLibAttr(attributes);
    // The result is ignored: a library that is not registered is no failure.
    if (perUser) {
        if (auto forUser = OleAutomationEntry<TUnRegisterTypeLibForUser>("UnRegisterTypeLibForUser")) {
            forUser(copy.guid, copy.wMajorVerNum, copy.wMinorVerNum, copy.lcid, copy.syskind);
            return;
        }
    }
    UnRegisterTypeLib(copy.guid, copy.wMajorVerNum, copy.wMinorVerNum, copy.lcid, copy.syskind);
}

} // namespace

TComServer& TComServer::Instance() noexcept {
    static TComServer server;
    return server;
}

// The module handle must be set by now: for a null handle GetModuleFileNameW gives the path of the
// host program instead.
const std::wstring& TComServer::ModuleFileName() {
    if (FModuleFileName.empty()) {
        std::wstring name(MAX_PATH, L'\0');
        for (;;) {
            const DWORD length = GetModuleFileNameW(FModule, name.data(), static_cast<DWORD>(name.size()));
            if (length == 0) Raise(Varno::Common::EOSError("GetModuleFileNameW failed", GetLastError()));
            // A result equal to the buffer size means that the path was cut off. The buffer then
            // doubles, from 260 to 520 to 1040 characters, until the length comes out smaller.
            if (length < name.size()) {
                name.resize(length);
                break;
            }
            name.resize(name.size() * 2);
        }
        // Without a buffer GetLongPathNameW returns the size including the terminating null, while
        // the second call returns the length without it, so success means written < longLength. If
        // either call fails, the path stays as GetModuleFileNameW gave it.
        const DWORD longLength = GetLongPathNameW(name.c_str(), nullptr, 0);
        if (longLength != 0) {
            std::wstring longName(longLength, L'\0');
            const DWORD written = GetLongPathNameW(name.c_str(), longName.data(), longLength);
            if (written != 0 && written < longLength) {
                longName.resize(written);
                name = std::move(longName);
            }
        }
        FModuleFileName = std::move(name);
    }
    return FModuleFileName;
}

ITypeLib& TComServer::TypeLibrary() {
    // REGKIND_NONE loads the library without registering it; that is left to UpdateRegistry.
    if (!FTypeLibrary) OleCheck(LoadTypeLibEx(ModuleFileName().c_str(), REGKIND_NONE, FTypeLibrary.Receive()));
    return *FTypeLibrary.Get();
}

const std::wstring& TComServer::TypeLibraryName() {
    if (FTypeLibraryName.empty()) {
        BSTR name = nullptr;
        OleCheck(TypeLibrary().GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr));
        FTypeLibraryName.assign(name != nullptr ? name : L"", SysStringLen(name));
        SysFreeString(name);
    }
    return FTypeLibraryName;
}

void TComServer::AddFactory(std::unique_ptr<TAutoObjectFactory> factory) { FFactories.push_back(std::move(factory)); }

// The server keeps ownership: the pointer holds until ReleaseFactories, and is null for an unknown
// class.
TAutoObjectFactory* TComServer::FindFactory(const CLSID& classId) const noexcept {
    for (const auto& factory : FFactories)
        if (IsEqualCLSID(factory->ClassId(), classId)) return factory.get();
    return nullptr;
}

// The factories drop their type infos before the server gives up its own reference to the library.
void TComServer::ReleaseFactories() noexcept {
    FFactories.clear();
    FTypeLibrary.Reset();
}

void TComServer::CountObject(bool created) noexcept {
    if (created)
        ++FObjectCount;
    else
        --FObjectCount;
}

// References to a factory do not pass through CountObject, so the factories are asked as well. A
// client that holds just a class factory, with no object made yet, thus keeps the library loaded.
HRESULT TComServer::CanUnloadNow() const noexcept {
    if (FObjectCount.load() > 0) return S_FALSE;
    for (const auto& factory : FFactories)
        if (factory->ReferenceCount() > 0) return S_FALSE;
    return S_OK;
}

// The type library goes first in both directions. An exception ends the pass, and the steps done
// before it stay done.
void TComServer::UpdateRegistry(bool registering) {
    if (registering) {
        RegisterTypeLibrary(TypeLibrary(), ModuleFileName(), FPerUser);
        for (const auto& factory : FFactories) factory->UpdateRegistry(true);
    } else {
        UnregisterTypeLibrary(TypeLibrary(), FPerUser);
        for (const auto& factory : FFactories) factory->UpdateRegistry(false);
    }
}

} // namespace QRCodeGenerator::Com
