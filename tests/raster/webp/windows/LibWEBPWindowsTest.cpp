// The WebP binding's Win32 side under Wine: "libwebp.dll" looked for by the
// file search (loaded modules, then the folders, PATH among them), loaded
// with LoadLibrary, and refused when it lacks the required functions. There
// is no real libwebp.dll here; fake-libwebp\libwebp.dll beside this test has
// the two version functions only.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "foundation/core/Exception.h"
#include "raster/webp/LibWEBP.h"
#include "tests/raster/webp/WebPTestSupport.h"
#include "ExpectThrow.h"

namespace {

using namespace TesseraTest;
using Varno::Common::EOSError;
using Varno::Common::Exception;
using Varno::Common::Raster::LIBWEBPLoaded;
using Varno::Common::Raster::TLibWEBPImage;

std::wstring ExeFolder() {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.rfind(L'\\'));
}

std::string Narrow(const std::wstring& text) { return U8(std::u16string(text.begin(), text.end())); }

// PATH for one test, put back afterwards.
class TPathScope {
public:
    TPathScope() {
        wchar_t buffer[32767] = {};
        const DWORD length = GetEnvironmentVariableW(L"PATH", buffer, 32767);
        FPrevious.assign(buffer, length);
    }
    ~TPathScope() { SetEnvironmentVariableW(L"PATH", FPrevious.c_str()); }
    TPathScope(const TPathScope&) = delete;
    TPathScope& operator=(const TPathScope&) = delete;
    void Prepend(const std::wstring& folder) { SetEnvironmentVariableW(L"PATH", (folder + L";" + FPrevious).c_str()); }

private:
    std::wstring FPrevious;
};

class LibWEBPWindows : public testing::Test {
protected:
    const std::wstring FakeFolder = ExeFolder() + L"\\fake-libwebp";
    const std::string FakeFile = Narrow(FakeFolder) + "\\libwebp.dll";
    TPathScope Path;
    TLibWEBPScope Scope;
    TDebugMessageCapture Messages;

    // Creates a picture, expecting the refusal of a library without the required functions.
    void ExpectRefused(const std::string& file) {
        EXPECT_TRUE(TesseraTest::Throws<Exception>(
            [] { TLibWEBPImage image; }, "The LIBWEBP library \"" + file + "\" does not contain required functions."));
        EXPECT_FALSE(LIBWEBPLoaded());
    }
};

TEST_F(LibWEBPWindows, ALibraryFoundNowhereIsLeftToLoadLibraryWhichFails) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_TRUE(TesseraTest::Throws<EOSError>(
            [] { TLibWEBPImage image; },
            [](const EOSError& e) {
                EXPECT_EQ(e.ErrorCode(), static_cast<uint32_t>(ERROR_MOD_NOT_FOUND));
                EXPECT_EQ(std::string(e.what()).rfind("System Error.  Code: 126.\r\n", 0), 0u) << e.what();
            }));
        EXPECT_FALSE(LIBWEBPLoaded());
    }
    const auto searches = Messages.Titled("SearchForFile");
    ASSERT_EQ(searches.size(), 2u);
    EXPECT_EQ(searches[0].Kind, 10);
    EXPECT_EQ(searches[0].Text, "FileName: \"libwebp.dll\", Found file: \"\", Result: 0");
    const auto loads = Messages.Titled("LoadLibrary");
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[0].Kind, 10);
    EXPECT_EQ(loads[0].Text, "Loading library \"libwebp.dll\"");
    EXPECT_TRUE(Messages.Titled("LIBWEBP").empty());
}

TEST_F(LibWEBPWindows, ALibraryOnThePathWithoutTheRequiredFunctionsIsRefusedEveryTime) {
    Path.Prepend(FakeFolder);
    ExpectRefused(FakeFile);
    ExpectRefused(FakeFile);
    const auto searches = Messages.Titled("SearchForFile");
    ASSERT_EQ(searches.size(), 2u);
    EXPECT_EQ(searches[1].Text, "FileName: \"libwebp.dll\", Found file: \"" + FakeFile + "\", Result: 1");
    const auto loads = Messages.Titled("LoadLibrary");
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[1].Text, "Loading library \"" + FakeFile + "\"");
    const auto versions = Messages.Titled("LIBWEBP");
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(versions[0].Kind, 0);
    EXPECT_EQ(versions[0].Text, "Decoder version: 1.2.3 (0x10203), encoder version: 0.a.b (0xa0b)");
    // Released again: the process no longer holds it.
    EXPECT_EQ(GetModuleHandleW((FakeFolder + L"\\libwebp.dll").c_str()), nullptr);
}

TEST_F(LibWEBPWindows, ALibraryLoadedInTheProcessIsFoundFirst) {
    HMODULE own = LoadLibraryW((FakeFolder + L"\\libwebp.dll").c_str());
    ASSERT_NE(own, nullptr);
    ExpectRefused(FakeFile);
    const auto searches = Messages.Titled("SearchForFile");
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(searches[0].Text, "FileName: \"libwebp.dll\", Found file: \"" + FakeFile + "\", Result: 1");
    FreeLibrary(own);
}

} // namespace
