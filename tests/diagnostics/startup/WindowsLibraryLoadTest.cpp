// Loading Tessera.dll runs the start-up table from DllMain: the diagnostics
// find the entry points that this test host published in
// "Local\InstanceSharedProcs_<pid>", write their first instance log line
// through them, and every raise inside the server reaches the host's store as
// a kind 2 message with the exception text and the process report.

#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <string>

#include "TestHost.h"
#include "generator/typelib/Tessera_TLB.h"

namespace {

using namespace Tessera_TLB;

std::wstring DllPath() {
    std::string unixPath = TESSERA_DLL;
    std::wstring path = L"Z:";
    for (char c : unixPath) path += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    return path;
}

TEST(LibraryLoad, TheHostSeesTheFirstMessageAndEveryRaiseWithItsReport) {
    ASSERT_TRUE(TestHost::Publish());
    HMODULE library = LoadLibraryW(DllPath().c_str());
    ASSERT_NE(library, nullptr) << GetLastError();
    TestHost::Unpublish();

    TestHost::ExpectFirstRecord(GetCurrentProcessId(), reinterpret_cast<uint64_t>(library));

    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    using TGetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    auto getClassObject =
        reinterpret_cast<TGetClassObject>(reinterpret_cast<void*>(GetProcAddress(library, "DllGetClassObject")));
    ASSERT_NE(getClassObject, nullptr);
    IClassFactory* factory = nullptr;
    ASSERT_EQ(getClassObject(CLSID_QRCodeCreator, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    IQRCodeCreator* creator = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IQRCodeCreator, reinterpret_cast<void**>(&creator)), S_OK);
    factory->Release();

    // A text no symbol holds: the save fails, and the raise was reported first.
    const size_t storedBefore = TestHost::StoredRecords().size();
    BSTR text = SysAllocString(std::wstring(3000, L'x').c_str());
    ASSERT_EQ(creator->put_Data(text), S_OK);
    SysFreeString(text);
    VARIANT destination;
    VariantInit(&destination);
    destination.vt = VT_BSTR;
    destination.bstrVal = SysAllocString(L"never-written.bmp");
    DeleteFileW(L"never-written.bmp");
    EXPECT_TRUE(FAILED(creator->SaveBitmap(destination)));
    VariantClear(&destination);
    EXPECT_EQ(GetFileAttributesW(L"never-written.bmp"), INVALID_FILE_ATTRIBUTES);
    creator->Release();

    TestHost::ExpectOneReportSince(storedBefore, {u"Target platform: Win64"});
    CoUninitialize();
    EXPECT_TRUE(FreeLibrary(library));
}

} // namespace
