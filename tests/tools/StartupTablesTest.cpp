// The tools' start-up tables: the system's rows in their fixed order, each
// binary's work where its modules have some, and empty places where a
// binary leaves a module out. Rows come from the subsystems' own folders, so
// a row dropped, doubled or moved while a table is assembled shows here.

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "tools/StartupTables.h"

namespace {

using Varno::Common::Startup::TModuleEntry;

const std::vector<std::string> FixedOrder = {
    "Varno.Common.Declarations", "Varno.Common.DebugTools", "Varno.Common.SMP",      "Varno.Common.Structures",
    "Varno.Common.CRC32",        "Varno.Common.FileTools",  "Varno.Common.LibImage", "Varno.Common.LibWEBP",
    "Varno.Common.Raster",       "Varno.Common.QRCode",
};

std::vector<std::string> Names(std::span<const TModuleEntry> table) {
    std::vector<std::string> names;
    for (const TModuleEntry& entry : table) names.emplace_back(entry.Name);
    return names;
}

// The names of the rows that have a start-up and a shutdown; a row with only
// one of the two is reported as such.
std::vector<std::string> Working(std::span<const TModuleEntry> table) {
    std::vector<std::string> names;
    for (const TModuleEntry& entry : table) {
        if (entry.Startup != nullptr && entry.Shutdown != nullptr)
            names.emplace_back(entry.Name);
        else if (entry.Startup != nullptr || entry.Shutdown != nullptr)
            names.emplace_back(std::string("half ") + entry.Name);
    }
    return names;
}

TEST(StartupTables, BothToolsListTheSystemsRowsInTheFixedOrder) {
    EXPECT_EQ(Names(Varno::Common::Startup::ToolModules), FixedOrder);
    EXPECT_EQ(Names(Varno::Common::Startup::ConvertModules), FixedOrder);
}

TEST(StartupTables, OnlyTheConverterStartsTheWebPBinding) {
    const std::vector<std::string> tool = {"Varno.Common.DebugTools", "Varno.Common.FileTools"};
    const std::vector<std::string> convert = {"Varno.Common.DebugTools", "Varno.Common.FileTools",
                                              "Varno.Common.LibWEBP"};
    EXPECT_EQ(Working(Varno::Common::Startup::ToolModules), tool);
    EXPECT_EQ(Working(Varno::Common::Startup::ConvertModules), convert);
}

} // namespace
