// The file tools' start-up row: a table that started it deletes, at its
// shutdown, the temporary files named while it ran; a shutdown without a
// start-up does nothing, as the module guard says.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "FileToolsTestSupport.h"
#include "foundation/core/ModuleSequence.h"
#include "foundation/filetools/FileToolsRow.h"
#include "foundation/filetools/TemporaryFiles.h"

namespace {

using namespace TesseraTest;
using Varno::Common::FileTools::Finalize;
using Varno::Common::FileTools::GetTemporaryFileName;
using Varno::Common::Startup::FileToolsRow;
using Varno::Common::Startup::TModuleEntry;
using Varno::Common::Startup::TModuleSequence;

constexpr TModuleEntry Table[] = {FileToolsRow};

TEST(FileToolsRow, TheTablesShutdownDeletesTheNamesHandedOutWhileItRan) {
    TScratchFolder scratch;
    TModuleSequence modules(Table);
    modules.Startup();
    const std::filesystem::path name(U8(GetTemporaryFileName(FolderOf(scratch), u".tmp")));
    ASSERT_TRUE(std::filesystem::exists(name));
    modules.Shutdown();
    EXPECT_FALSE(std::filesystem::exists(name));
}

TEST(FileToolsRow, AShutdownWithoutAStartupLeavesTheFiles) {
    TScratchFolder scratch;
    const std::filesystem::path name(U8(GetTemporaryFileName(FolderOf(scratch), u".tmp")));
    FileToolsRow.Shutdown();
    EXPECT_TRUE(std::filesystem::exists(name));
    Finalize();
    EXPECT_FALSE(std::filesystem::exists(name));
}

} // namespace
