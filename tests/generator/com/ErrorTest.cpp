// Error conversion: a failing member returns E_UNEXPECTED and sets error
// information (IID, source, the failure's message as the portable generator
// raises it); through Invoke the same reaches the caller as an exception.

#include "ComTestSupport.h"

#include <gtest/gtest.h>
#include <oleauto.h>

#include <filesystem>

#include "foundation/core/Exception.h"
#include "foundation/strings/WideText.h"
#include "generator/QCodeGenerator.h"

namespace {

// Checks what the COM object leaves behind when its text fits no QR symbol. The fixture gives
// every test an object already holding TooLong, and gets the expected message by running the
// portable generator on the same text, so no wording is fixed here. The early-bound tests clear
// the thread's error object, call a member and take the error information straight afterwards,
// before another COM call can replace it. The late-bound test finds the same facts in EXCEPINFO
// instead.
const std::wstring TooLong(8000, L'A'); // more than any version holds

// The message the portable generator raises for the same settings.
std::wstring ExpectedMessage() {
    // Only Data is set, as in the fixture, so both sides work from their default settings. Each
    // wchar_t becomes one char16_t, which fits because wchar_t has 16 bits on Windows.
    QRCodeGenerator::TQCodeGenerator generator;
    generator.SetData(std::u16string(TooLong.begin(), TooLong.end()));
    try {
        generator.GetMatrix();
    } catch (const Varno::Common::Exception& error) {
        return Varno::Common::Strings::WideFromUtf8(error.Message());
    }
    // Reached only when nothing was thrown; this text then stands in the failed comparison and
    // tells the reader why.
    return L"(the portable generator did not fail)";
}

// Holds copies, so the BSTRs and the IErrorInfo can be released before a test looks at the values.
struct TErrorInformation {
    HRESULT Fetched = E_FAIL;
    GUID Interface{};
    std::wstring Source;
    std::wstring Description;
};

// GetErrorInfo hands over the thread's error object and clears it, so a second call would find
// nothing. Call this directly after the member under test.
TErrorInformation TakeErrorInfo() {
    TErrorInformation taken;
    IErrorInfo* info = nullptr;
    taken.Fetched = GetErrorInfo(0, &info);
    // No error object is reported as S_FALSE, which SUCCEEDED would accept, hence the comparison
    // with S_OK. The caller then gets a zero GUID and empty strings.
    if (taken.Fetched != S_OK || !info) return taken;
    BSTR source = nullptr, description = nullptr;
    info->GetGUID(&taken.Interface);
    info->GetSource(&source);
    info->GetDescription(&description);
    // A null BSTR is a valid empty string, but a std::wstring must not be built from a null
    // pointer.
    taken.Source = source ? source : L"";
    taken.Description = description ? description : L"";
    // The getters pass ownership of the strings to the caller; SysFreeString accepts null.
    SysFreeString(source);
    SysFreeString(description);
    info->Release();
    return taken;
}

// The error information a failing member of IQRCodeCreator leaves.
void ExpectConverted(const TErrorInformation& info, const std::wstring& message) {
    EXPECT_EQ(info.Fetched, S_OK) << HexResult(info.Fetched);
    EXPECT_TRUE(IsEqualGUID(info.Interface, IID_IQRCodeCreator)) << "IID_IQRCodeCreator";
    EXPECT_EQ(info.Source, L"Tessera.QRCodeCreator");
    EXPECT_EQ(info.Description, message);
}

// The BSTR stays the caller's, since put_Data takes it as an input, so it is freed here after the
// call.
void PutData(IQRCodeCreator* creator, const std::wstring& text) {
    BSTR data = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    creator->put_Data(data);
    SysFreeString(data);
}

// An object whose Data is too long for any version.
class ErrorInfo : public ::testing::Test {
protected:
    void SetUp() override {
        Creator = CreateCreator();
        ASSERT_NE(Creator, nullptr);
        PutData(Creator, TooLong);
    }
    void TearDown() override {
        // TearDown also runs after the assertion in SetUp has failed, when Creator is still null.
        if (Creator) Creator->Release();
    }

    // Computed when the fixture is constructed, before SetUp, and again for every test.
    const std::wstring Message = ExpectedMessage();
    IQRCodeCreator* Creator = nullptr;
};

TEST_F(ErrorInfo, GetMatrixOfATextTooLongGivesEUnexpectedAndTheMessage) {
    // Removes what an earlier call on this thread may have left, so that stale information cannot
    // satisfy the checks.
    SetErrorInfo(0, nullptr);
    VARIANT matrix;
    VariantInit(&matrix);
    const HRESULT result = Creator->GetMatrix(&matrix);
    const TErrorInformation info = TakeErrorInfo();
    EXPECT_EQ(result, E_UNEXPECTED) << HexResult(result);
    // A failing call must leave the VARIANT empty, so there is nothing to clear afterwards.
    EXPECT_EQ(V_VT(&matrix), VT_EMPTY);
    ExpectConverted(info, Message);
}

// Size 0 as well: the text that fits no symbol is reported, not the size.
TEST_F(ErrorInfo, SavesOfATextTooLongFailBeforeTheFileExists) {
    const std::wstring file = ComTestSetting().OutputFolder + L"\\errors\\not\\made.bmp";
    VARIANT dst;
    VariantInit(&dst);
    V_VT(&dst) = VT_BSTR;
    V_BSTR(&dst) = SysAllocString(file.c_str());
    // The rounds are SaveBitmap at 200, SavePNG at 200, SaveBitmap at 0 and SavePNG at 0: odd
    // attempts save PNG, and attempts 2 and 3 use size 0.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const bool png = attempt % 2 != 0;
        const LONG size = attempt < 2 ? 200 : 0;
        SCOPED_TRACE(std::string(png ? "SavePNG" : "SaveBitmap") + ", Size " + std::to_string(size));
        Creator->put_Size(size);
        // Cleared after put_Size, so only what the save itself leaves can be taken.
        SetErrorInfo(0, nullptr);
        const HRESULT result = png ? Creator->SavePNG(dst) : Creator->SaveBitmap(dst);
        const TErrorInformation info = TakeErrorInfo();
        EXPECT_EQ(result, E_UNEXPECTED) << HexResult(result);
        ExpectConverted(info, Message);
        EXPECT_FALSE(std::filesystem::exists(file));
    }
    VariantClear(&dst);
}

// The same object fails first, then gets a text that fits. The size must still read 200, the
// default, which shows that the failure did not disturb the settings.
TEST_F(ErrorInfo, TheObjectWorksOnAfterAFailureSettingsUnchanged) {
    VARIANT matrix;
    VariantInit(&matrix);
    EXPECT_EQ(Creator->GetMatrix(&matrix), E_UNEXPECTED);
    VariantClear(&matrix);
    PutData(Creator, L"HELLO WORLD");
    const HRESULT result = Creator->GetMatrix(&matrix);
    LONG size = 0;
    Creator->get_Size(&size);
    EXPECT_EQ(result, S_OK) << HexResult(result);
    EXPECT_EQ(V_VT(&matrix), VT_ARRAY | VT_VARIANT);
    EXPECT_EQ(size, 200);
    VariantClear(&matrix);
}

TEST_F(ErrorInfo, SupportErrorInfoForIQRCodeCreatorOnly) {
    ISupportErrorInfo* support = nullptr;
    ASSERT_TRUE(SUCCEEDED(Creator->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support))));
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IQRCodeCreator), S_OK);
    // S_FALSE is the documented "no" and also a success code, so both answers are compared
    // exactly.
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IStream), S_FALSE);
    support->Release();
}

// Late bound: OLE Automation turns the failure into DISP_E_EXCEPTION with EXCEPINFO.
TEST_F(ErrorInfo, InvokeOfGetMatrixGivesDispEExceptionWithScodeSourceAndDescription) {
    VARIANT matrix;
    VariantInit(&matrix);
    EXCEPINFO exception{};
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    // Invoke requires IID_NULL as its second argument. The index of a bad argument may be null
    // here because no arguments are passed.
    const HRESULT result =
        Creator->Invoke(209, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, &matrix, &exception, nullptr);
    // The member's own HRESULT no longer comes back as the return value; it moves to scode.
    EXPECT_EQ(result, DISP_E_EXCEPTION) << HexResult(result);
    EXPECT_EQ(static_cast<HRESULT>(exception.scode), E_UNEXPECTED) << HexResult(exception.scode);
    EXPECT_EQ(std::wstring(exception.bstrSource ? exception.bstrSource : L"(null)"), L"Tessera.QRCodeCreator");
    EXPECT_EQ(std::wstring(exception.bstrDescription ? exception.bstrDescription : L"(null)"), Message);
    // The caller of Invoke owns all three strings, including the help file that no check reads.
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    VariantClear(&matrix);
}

} // namespace
