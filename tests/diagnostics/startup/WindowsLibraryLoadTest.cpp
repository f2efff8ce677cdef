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

using TestHost::TRecord;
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

    ASSERT_FALSE(TestHost::InstanceLogLines().empty());
    EXPECT_EQ(TestHost::InstanceLogLines()[0], u"Instance shared procs are obtained");
    ASSERT_FALSE(TestHost::StoredRecords().empty());
    TRecord first;
    ASSERT_TRUE(TestHost::ParseRecord(TestHost::StoredRecords()[0], first));
    EXPECT_EQ(first.Kind, 7);
    EXPECT_EQ(first.Title, u"Instance info log");
    EXPECT_EQ(first.Text, u"Instance shared procs are obtained");
    EXPECT_EQ(first.ProcessId, GetCurrentProcessId());
    EXPECT_EQ(first.Tag, 0x1F1E352Cu);
    EXPECT_EQ(first.Module, reinterpret_cast<uint64_t>(library));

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

    int reports = 0;
    for (size_t i = storedBefore; i < TestHost::StoredRecords().size(); ++i) {
        TRecord record;
        ASSERT_TRUE(TestHost::ParseRecord(TestHost::StoredRecords()[i], record));
        if (record.Kind != 2) continue;
        ++reports;
        EXPECT_EQ(record.Title.rfind(u"Raising exception from thread ", 0), 0u) << TestHost::ToUtf8(record.Title);
        EXPECT_EQ(record.Text.rfind(u"Exception ", 0), 0u);
        for (const char16_t* label :
             {u"CPU count: ", u"Large memory blocks: ", u"Process started: ", u"Module: \"", u"Target platform: Win64",
              u"Format settings:", u"Loaded modules:", u"Instance log info:", u"System info:", u"Environment:"})
            EXPECT_NE(record.Text.find(label), std::u16string::npos) << TestHost::ToUtf8(label);
        EXPECT_NE(record.Text.find(u"  Instance shared procs are obtained"), std::u16string::npos);
    }
    EXPECT_EQ(reports, 1) << "one raise, one report";
    CoUninitialize();
    EXPECT_TRUE(FreeLibrary(library));
}

} // namespace
