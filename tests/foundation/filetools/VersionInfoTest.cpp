/*
 * Plants version resources on a platform object held by a scope, then checks that the number, text
 * and build type queries agree about each path. The other two cases plant nothing: one asks about
 * files that have no resource, the other about the running module, both by its path and by its
 * handle.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "FileToolsTestSupport.h"
#include "foundation/filetools/VersionInfo.h"

using namespace TesseraTest;
using Varno::Common::FileTools::CurrentModuleHandle;
using Varno::Common::FileTools::GetFileBuildType;
using Varno::Common::FileTools::GetFileVersionNumbers;
using Varno::Common::FileTools::GetFileVersionText;
using Varno::Common::FileTools::GetModuleRealVersionInfo;
using Varno::Common::FileTools::TFileVersionNumbers;

TEST(VersionInfo, ReadsTheVersionResource) {
    struct TCase {
        const char16_t* File;
        TVersionResource Resource;
        const char* Text;
        const char* BuildType;
    };
    // Each 32-bit value carries two parts, high word first: 0x00010002 gives 1 and 2, 0x00030004
    // gives 3 and 4. The words are unsigned, so 0xFFFF0001 reads as 65535.1 and not as a negative
    // number.
    const TCase cases[] = {
        {u"/v/release.dll", {true, 0x00010002, 0x00030004, 0, std::nullopt}, "1.2.3.4", ""},
        {u"/v/debug.dll", {true, 0x000A0000, 0xFFFF0001, 1, std::nullopt}, "10.0.65535.1", "DEBUG"},
        // A BuildType string wins over the debug flag.
        {u"/v/typed.dll", {true, 0x00020000, 0, 1, u"Beta"}, "2.0.0.0", "Beta"},
        // A resource without readable fixed information still counts, with zeros.
        {u"/v/nofixed.dll", {false, 0x00010002, 0x00030004, 1, std::nullopt}, "0.0.0.0", ""},
    };
    TPlatformScope scope;
    // All resources are planted before the first query, so an answer must be picked by path and
    // can't simply be the latest one planted.
    for (const TCase& c : cases) scope.Platform.VersionResources[c.File] = c.Resource;
    for (const TCase& c : cases) {
        TFileVersionNumbers numbers;
        EXPECT_TRUE(GetFileVersionNumbers(c.File, numbers)) << U8(c.File);
        EXPECT_EQ(U8(GetFileVersionText(c.File)), c.Text) << U8(c.File);
        EXPECT_EQ(U8(GetFileBuildType(c.File)), c.BuildType) << U8(c.File);
    }
    TFileVersionNumbers numbers;
    ASSERT_TRUE(GetFileVersionNumbers(u"/v/release.dll", numbers));
    EXPECT_EQ(numbers.Major, 1);
    EXPECT_EQ(numbers.Minor, 2);
    EXPECT_EQ(numbers.Release, 3);
    EXPECT_EQ(numbers.Build, 4);
}

TEST(VersionInfo, FilesWithoutAVersionResource) {
    TScratchFolder folder;
    const std::filesystem::path plain = folder.Path() / "plain.so";
    std::ofstream(plain) << "no resource";
    for (const std::u16string& file : {U16(plain), U16(folder.Path() / "missing.so"), std::u16string()}) {
        // Starting from nonzero numbers shows that a failed read clears them; starting from zeros
        // would prove nothing.
        TFileVersionNumbers numbers{1, 2, 3, 4};
        EXPECT_FALSE(GetFileVersionNumbers(file, numbers)) << U8(file);
        EXPECT_EQ(numbers.Major + numbers.Minor + numbers.Release + numbers.Build, 0);
        EXPECT_TRUE(GetFileVersionText(file).empty());
        EXPECT_TRUE(GetFileBuildType(file).empty());
    }
}

TEST(VersionInfo, ThisModuleAnswersWithItsOwnVersion) {
    // Linked statically, this module is the test program itself.
    const std::u16string self = SystemFileToolsPlatform().ModulePath();
    // The file's text has four parts and the module's has one fewer, hence the added ".0" here and
    // not below.
    EXPECT_EQ(U8(GetFileVersionText(self)), std::string(TESSERA_VERSION) + ".0");
    EXPECT_EQ(U8(GetModuleRealVersionInfo(CurrentModuleHandle())), TESSERA_VERSION);
    EXPECT_TRUE(GetModuleRealVersionInfo(nullptr).empty());
    int local = 0;
    EXPECT_TRUE(GetModuleRealVersionInfo(&local).empty()); // no module starts at a stack address
}
