// Loading libwebp: the messages of a load, one load per process, the library
// that cannot be found and the one without the required functions.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ChildProcess.h"
#include "FileText.h"
#include "WebPTestSupport.h"
#include "foundation/core/Exception.h"
#include "raster/webp/LibWEBP.h"
#include "ExpectThrow.h"

namespace {

using namespace TesseraTest;
using Varno::Common::EOSError;
using Varno::Common::Exception;
using Varno::Common::Raster::LIBWEBPFunctionCount;
using Varno::Common::Raster::LIBWEBPFunctionLoaded;
using Varno::Common::Raster::LIBWEBPLoaded;
using Varno::Common::Raster::TLibWEBPImage;

// The first line a tool prints for -version ("1.2.4").
std::string ToolVersion(const char* tool) {
    // Out may hold several lines; only the first counts. A tool that prints nothing gives an empty
    // text, which Hex turns into "0.0.0 (0x0)".
    const std::vector<std::string> lines = TesseraTest::Lines(TesseraTest::RunChild(tool, {"-version"}).Out);
    if (lines.empty()) return {};
    std::string text = lines[0];
    while (!text.empty() && text.back() == '\r') text.pop_back();
    return text;
}
std::string Hex(const std::string& version) {
    unsigned major = 0, minor = 0, patch = 0;
    // Fields that cannot be read keep their 0, so a malformed version never leaves them unset.
    std::sscanf(version.c_str(), "%u.%u.%u", &major, &minor, &patch);
    char text[64];
    // The shifts bind tighter than the bars: "1.2.4" gives 1 << 16 | 2 << 8 | 4, printed as "1.2.4
    // (0x10204)". The fields are hexadecimal too, so a 10 would print as a.
    std::snprintf(text, sizeof text, "%x.%x.%x (0x%x)", major, minor, patch, major << 16 | minor << 8 | patch);
    return text;
}

TEST(LibWEBPLoad, TheFirstPictureLoadsTheSystemLibraryAndSaysWhichVersions) {
    TLibWEBPScope scope;
    // The capture has to exist before the first picture, whose constructor triggers the messages.
    TDebugMessageCapture messages;
    EXPECT_FALSE(LIBWEBPLoaded());
    // Constructing a picture is enough to load the library; no data have been read yet.
    TLibWEBPImage image;
    EXPECT_TRUE(LIBWEBPLoaded());

    const auto load = messages.Titled("LoadLibrary");
    ASSERT_EQ(load.size(), 1u);
    EXPECT_EQ(load[0].Kind, 10);
    EXPECT_EQ(load[0].Text, "Loading library \"libwebp.so.7\"");
    // The versions as dwebp and cwebp, linked against the same library, print them.
    const auto versions = messages.Titled("LIBWEBP");
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions[0].Kind, 0);
    EXPECT_EQ(versions[0].Text, "Decoder version: " + Hex(ToolVersion(TESSERA_DWEBP)) +
                                    ", encoder version: " + Hex(ToolVersion(TESSERA_CWEBP)));

    // All 72 functions of the interface are looked up; Debian's library has every one.
    EXPECT_EQ(LIBWEBPFunctionCount(), 72);
    for (const char* name : {"WebPMalloc", "WebPFree", "WebPGetFeaturesInternal", "WebPIDecodedArea", "WebPEncode"})
        EXPECT_TRUE(LIBWEBPFunctionLoaded(name)) << name;
    // A name with no loaded function gives false, not an error.
    EXPECT_FALSE(LIBWEBPFunctionLoaded("WebPGetColorPalette"));
}

TEST(LibWEBPLoad, LaterPicturesFindTheLibraryLoadedUntilItIsUnloaded) {
    TLibWEBPScope scope;
    TDebugMessageCapture messages;
    { TLibWEBPImage first; }
    // The first picture is already destroyed here, yet the counts below stay at one: the end of a
    // picture does not unload the library.
    TLibWEBPImage second;
    TLibWEBPImage blank(2, 2, true);
    EXPECT_EQ(messages.Titled("LoadLibrary").size(), 1u);
    EXPECT_EQ(messages.Titled("LIBWEBP").size(), 1u);

    // second and blank are still alive at this point. Locals are destroyed in reverse order, so
    // both go only after the picture called again has loaded the library anew.
    Varno::Common::Raster::DoneLIBWEBP();
    EXPECT_FALSE(LIBWEBPLoaded());
    EXPECT_FALSE(LIBWEBPFunctionLoaded("WebPEncode"));
    TLibWEBPImage again;
    EXPECT_EQ(messages.Titled("LoadLibrary").size(), 2u);
}

TEST(LibWEBPLoad, ALibraryThatCannotBeLoadedIsAnOSErrorEveryTime) {
    TLibWEBPScope scope(u"/nonexistent-folder/libwebp.so.7");
    TDebugMessageCapture messages;
    // The second attempt shows that a failure is not remembered: it tries to load again, with a
    // message and an error of its own.
    for (int attempt = 0; attempt < 2; ++attempt) {
        ASSERT_TRUE(TesseraTest::Throws<EOSError>(
            [] { TLibWEBPImage image; },
            [](const EOSError& e) {
                // rfind from position 0 tests for a prefix. The code and the system's text that
                // follow are left open.
                EXPECT_EQ(std::string(e.what()).rfind("System Error.  Code: ", 0), 0u) << e.what();
                EXPECT_NE(std::string(e.what()).find("/nonexistent-folder/libwebp.so.7"), std::string::npos)
                    << e.what();
            }));
        EXPECT_FALSE(LIBWEBPLoaded());
    }
    const auto load = messages.Titled("LoadLibrary");
    ASSERT_EQ(load.size(), 2u);
    EXPECT_EQ(load[1].Text, "Loading library \"/nonexistent-folder/libwebp.so.7\"");
    EXPECT_TRUE(messages.Titled("LIBWEBP").empty());
}

TEST(LibWEBPLoad, ALibraryWithoutTheRequiredFunctionsIsRefusedAndReleasedEveryTime) {
    const std::string path = TESSERA_WEBP_MISSING_FUNCTIONS;
    TLibWEBPScope scope(U16(path));
    TDebugMessageCapture messages;
    for (int attempt = 0; attempt < 2; ++attempt) {
        ASSERT_TRUE(TesseraTest::Throws<Exception>(
            [] { TLibWEBPImage image; }, "The LIBWEBP library \"" + path + "\" does not contain required functions."));
        EXPECT_FALSE(LIBWEBPLoaded());
        // The decoder's version was read from this library, as the messages below show, but after
        // the refusal even that function no longer counts as loaded.
        EXPECT_FALSE(LIBWEBPFunctionLoaded("WebPGetDecoderVersion"));
    }
    EXPECT_EQ(messages.Titled("LoadLibrary").size(), 2u);
    // The versions are read before the check: in hexadecimal, field by field.
    const auto versions = messages.Titled("LIBWEBP");
    ASSERT_EQ(versions.size(), 2u);
    // The encoder's 0.10.11 becomes 0 << 16 | 10 << 8 | 11 = 0xa0b, without leading zeros.
    EXPECT_EQ(versions[0].Text, "Decoder version: 1.2.3 (0x10203), encoder version: 0.a.b (0xa0b)");
}

} // namespace
