// Named shared objects as Windows kernel objects: mutexes, events and file
// mappings backed by the paging file. Handles are not inheritable; each
// object's DACL grants the process token's user alone.
#include "diagnostics/channel/SharedObjects.h"

#include <windows.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace Varno::Common::DebugTools::Shared {
namespace {

// The names are ASCII; each character widens to one UTF-16 unit.
std::wstring WideName(const std::string& name) {
    // Going through unsigned char keeps a byte above 0x7F from sign-extending: where char is
    // signed, 0xE9 becomes 0x00E9 and not 0xFFE9.
    std::wstring wide;
    wide.reserve(name.size());
    for (char c : name) wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return wide;
}

// Sole owner of one kernel handle, with null meaning empty. Copying is deleted because two owners
// would close the same handle twice.
class THandle {
public:
    explicit THandle(HANDLE handle = nullptr) : FHandle(handle) {}
    THandle(const THandle&) = delete;
    THandle& operator=(const THandle&) = delete;
    ~THandle() {
        if (FHandle != nullptr) CloseHandle(FHandle);
    }
    HANDLE Get() const { return FHandle; }

private:
    HANDLE FHandle;
};

// Security attributes whose DACL holds one ACE: access for the token's user.
class TCurrentUserOnly {
public:
    // Every early return leaves FMade false, so a failure at any step shows up as null from
    // Attributes().
    explicit TCurrentUserOnly(DWORD access) {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return;
        DWORD needed = 0;
        // This first call is expected to fail; it only stores the needed byte count, which sizes
        // the buffer for the second call.
        GetTokenInformation(token, TokenUser, nullptr, 0, &needed);
        FUser.resize(needed);
        const bool read = needed != 0 && GetTokenInformation(token, TokenUser, FUser.data(), needed, &needed);
        CloseHandle(token);
        if (!read) return;
        // The SID lies inside FUser, so that buffer must stay unchanged while this pointer is
        // used.
        PSID user = reinterpret_cast<TOKEN_USER*>(FUser.data())->User.Sid;
        // ACCESS_ALLOWED_ACE already counts the SID's first DWORD as SidStart, hence the
        // subtraction. For a 28-byte SID this gives 8 + 12 - 4 + 28 = 44 bytes.
        const DWORD aclSize =
            static_cast<DWORD>(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD)) + GetLengthSid(user);
        FAcl.resize(aclSize);
        auto* acl = reinterpret_cast<ACL*>(FAcl.data());
        if (!InitializeAcl(acl, aclSize, ACL_REVISION) || !AddAccessAllowedAce(acl, ACL_REVISION, access, user) ||
            !InitializeSecurityDescriptor(&FDescriptor, SECURITY_DESCRIPTOR_REVISION) ||
            !SetSecurityDescriptorDacl(&FDescriptor, TRUE, acl, FALSE))
            return;
        FAttributes.nLength = sizeof(FAttributes);
        FAttributes.lpSecurityDescriptor = &FDescriptor;
        FAttributes.bInheritHandle = FALSE;
        FMade = true;
    }
    // FAttributes points at FDescriptor, which points into FAcl. A copy would still refer to the
    // members of the source object.
    TCurrentUserOnly(const TCurrentUserOnly&) = delete;
    TCurrentUserOnly& operator=(const TCurrentUserOnly&) = delete;

    // Null when the descriptor could not be made: then nothing is created.
    SECURITY_ATTRIBUTES* Attributes() { return FMade ? &FAttributes : nullptr; }

private:
    std::vector<BYTE> FUser;
    std::vector<BYTE> FAcl; // DWORD-aligned by the allocator
    SECURITY_DESCRIPTOR FDescriptor{};
    SECURITY_ATTRIBUTES FAttributes{};
    bool FMade = false;
};

// Zero milliseconds polls, and INFINITE passes through unchanged. wrAbandoned arises only for a
// mutex whose owning thread ended without releasing it.
TWaitResult WaitFor(HANDLE handle, uint32_t milliseconds) {
    switch (WaitForSingleObject(handle, milliseconds)) {
    case WAIT_OBJECT_0: return TWaitResult::wrSignalled;
    case WAIT_ABANDONED: return TWaitResult::wrAbandoned;
    case WAIT_TIMEOUT: return TWaitResult::wrTimeout;
    default: return TWaitResult::wrFailed;
    }
}

// A Windows mutex is recursive and belongs to a thread, so this class tracks the owner and the
// number of holds taken through it.
class TWindowsMutex final : public TNamedMutex {
public:
    explicit TWindowsMutex(HANDLE handle) : FHandle(handle) {}

    ~TWindowsMutex() override {
        // Closing the handle would leave the mutex owned until the thread ends.
        if (FOwner.load() == std::this_thread::get_id()) {
            // Each successful wait needs its own ReleaseMutex, so a depth of 3 takes three calls.
            // They run before FHandle, a member, closes the handle.
            for (; FDepth > 0; --FDepth) ReleaseMutex(FHandle.Get());
        }
    }

    TWaitResult Wait(uint32_t milliseconds) override {
        const TWaitResult result = WaitFor(FHandle.Get(), milliseconds);
        // An abandoned mutex is nevertheless granted to the waiter. Were it not counted here,
        // Release would return early and the mutex would stay held.
        if (result == TWaitResult::wrSignalled || result == TWaitResult::wrAbandoned) {
            FOwner.store(std::this_thread::get_id());
            ++FDepth;
        }
        return result;
    }

    void Release() override {
        // The owner test comes first, so FDepth is read only by the thread that may change it.
        if (FOwner.load() != std::this_thread::get_id() || FDepth == 0) return;
        // The bookkeeping must precede ReleaseMutex: once the mutex is free, another thread may
        // store its own id, which a later clear would wipe out. After two waits, the first Release
        // leaves depth 1 and the owner set; the second clears both.
        if (--FDepth == 0) FOwner.store(std::thread::id());
        ReleaseMutex(FHandle.Get());
    }

private:
    THandle FHandle;
    // A default id equals no running thread's id, so it stands for "not held through this object".
    std::atomic<std::thread::id> FOwner{};
    uint32_t FDepth = 0; // holds taken through this object; changed by the owner only
};

// NtQueryEvent reads an event's state without the wait that would clear an
// auto-reset event.
struct TEventBasicInformation {
    LONG EventType;
    LONG EventState;
};
using TNtQueryEvent = LONG(NTAPI*)(HANDLE, int, void*, ULONG, ULONG*);
constexpr DWORD EventQueryState = 0x0001; // EVENT_QUERY_STATE, missing from the mingw headers

TNtQueryEvent QueryEventProcedure() {
    // Looked up once, on first use; the language makes the initialisation of a local static
    // thread-safe.
    static const TNtQueryEvent procedure = [] {
        const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        FARPROC found = ntdll != nullptr ? GetProcAddress(ntdll, "NtQueryEvent") : nullptr;
        // Through void(*)(), the one function type every other converts to without a warning.
        return reinterpret_cast<TNtQueryEvent>(reinterpret_cast<void (*)()>(found));
    }();
    return procedure;
}

class TWindowsEvent final : public TNamedEvent {
public:
    explicit TWindowsEvent(HANDLE handle) : FHandle(handle) {}

    TWaitResult Wait(uint32_t milliseconds) override { return WaitFor(FHandle.Get(), milliseconds); }

    // False also covers a missing procedure or a failed query, so only true is a definite answer.
    bool IsSignalled() override {
        const TNtQueryEvent query = QueryEventProcedure();
        if (query == nullptr) return false;
        TEventBasicInformation information{};
        constexpr int EventBasicInformation = 0;
        // An NTSTATUS below zero is an error.
        if (query(FHandle.Get(), EventBasicInformation, &information, sizeof(information), nullptr) < 0) return false;
        return information.EventState != 0;
    }

    void Set() override { SetEvent(FHandle.Get()); }
    void Reset() override { ResetEvent(FHandle.Get()); }

private:
    THandle FHandle;
};

class TWindowsSharedMemory final : public TSharedMemory {
public:
    TWindowsSharedMemory(HANDLE mapping, void* view, size_t size, bool writable)
        : FMapping(mapping), FView(view), FSize(size), FWritable(writable) {}
    // The view is unmapped here, before the FMapping member closes the mapping handle.
    ~TWindowsSharedMemory() override { UnmapViewOfFile(FView); }
    size_t Size() const override { return FSize; }

    // A range that does not fit is refused whole, with nothing copied. No lock is taken, so
    // ordering against other writers has to come from the callers.
    bool Read(size_t offset, std::span<uint8_t> bytes) override {
        if (!Fits(offset, bytes.size())) return false;
        // An empty span may hold a null pointer, which memcpy does not accept even for zero bytes.
        if (!bytes.empty()) std::memcpy(bytes.data(), static_cast<const uint8_t*>(FView) + offset, bytes.size());
        return true;
    }

    bool Write(size_t offset, std::span<const uint8_t> bytes) override {
        // Storing through a view mapped for reading only would raise an access violation, so the
        // flag is tested first.
        if (!FWritable || !Fits(offset, bytes.size())) return false;
        if (!bytes.empty()) std::memcpy(static_cast<uint8_t*>(FView) + offset, bytes.data(), bytes.size());
        return true;
    }

private:
    // Subtracting avoids the wrap that offset + count could suffer. With FSize 4096 and offset
    // 4000, 96 bytes fit and 100 do not.
    bool Fits(size_t offset, size_t count) const { return offset <= FSize && count <= FSize - offset; }

    THandle FMapping;
    void* FView;
    size_t FSize;
    bool FWritable;
};

// Takes ownership of the mapping handle: it is closed if mapping the view fails, otherwise it
// passes to the returned object. A null handle gives null, so callers need not test theirs.
std::unique_ptr<TSharedMemory> MapView(HANDLE mapping, DWORD access, size_t size) {
    if (mapping == nullptr) return nullptr;
    void* view = MapViewOfFile(mapping, access, 0, 0, size);
    if (view == nullptr) {
        CloseHandle(mapping);
        return nullptr;
    }
    return std::make_unique<TWindowsSharedMemory>(mapping, view, size, (access & FILE_MAP_WRITE) != 0);
}

} // namespace

std::unique_ptr<TNamedMutex> TNamedMutex::Create(const std::string& name) {
    TCurrentUserOnly security(MUTEX_ALL_ACCESS);
    // Passing null attributes on would create the mutex with the default security descriptor, so
    // creation stops here instead.
    if (security.Attributes() == nullptr) return nullptr;
    // If a mutex of this name exists, the call opens it and the descriptor given here is not
    // applied. FALSE means the creator does not start as owner.
    HANDLE handle = CreateMutexW(security.Attributes(), FALSE, WideName(name).c_str());
    if (handle == nullptr) return nullptr;
    return std::make_unique<TWindowsMutex>(handle);
}

std::unique_ptr<TNamedEvent> TNamedEvent::Create(const std::string& name, bool manualReset) {
    TCurrentUserOnly security(EVENT_ALL_ACCESS);
    if (security.Attributes() == nullptr) return nullptr;
    // The event starts unsignalled. A manual-reset event stays set until Reset, while an
    // auto-reset one is cleared by the wait it satisfies.
    HANDLE handle = CreateEventW(security.Attributes(), manualReset ? TRUE : FALSE, FALSE, WideName(name).c_str());
    if (handle == nullptr) return nullptr;
    return std::make_unique<TWindowsEvent>(handle);
}

std::unique_ptr<TNamedEvent> TNamedEvent::Open(const std::string& name) {
    // The three rights serve Wait, Set with Reset, and IsSignalled, in that order.
    HANDLE handle = OpenEventW(SYNCHRONIZE | EVENT_MODIFY_STATE | EventQueryState, FALSE, WideName(name).c_str());
    if (handle == nullptr) return nullptr;
    return std::make_unique<TWindowsEvent>(handle);
}

std::unique_ptr<TSharedMemory> TSharedMemory::Create(const std::string& name, size_t size) {
    if (size == 0) return nullptr;
    TCurrentUserOnly security(FILE_MAP_ALL_ACCESS);
    if (security.Attributes() == nullptr) return nullptr;
    // Widened to 64 bits so that the shift by 32 is defined even where size_t has 32. A size of
    // 0x180000000 splits into high 1 and low 0x80000000.
    const auto wide = static_cast<unsigned long long>(size);
    HANDLE mapping =
        CreateFileMappingW(INVALID_HANDLE_VALUE, security.Attributes(), PAGE_READWRITE, static_cast<DWORD>(wide >> 32),
                           static_cast<DWORD>(wide & 0xFFFFFFFFu), WideName(name).c_str());
    return MapView(mapping, FILE_MAP_READ | FILE_MAP_WRITE, size);
}

std::unique_ptr<TSharedMemory> TSharedMemory::Open(const std::string& name, size_t size, bool writable) {
    // MapViewOfFile reads a zero size as "up to the end of the mapping", which would disagree with
    // the recorded size of 0.
    if (size == 0) return nullptr;
    const DWORD access = writable ? FILE_MAP_READ | FILE_MAP_WRITE : FILE_MAP_READ;
    return MapView(OpenFileMappingW(access, FALSE, WideName(name).c_str()), access, size);
}

} // namespace Varno::Common::DebugTools::Shared
