/*
 * Checks that temporary names handed out to several threads at once never collide. Eight workers
 * ask for 40 names each in one scratch folder; once they are joined, the 8 * 40 = 320 names must
 * all differ and match the number of files on disk. Finalize must then empty the folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <thread>
#include <vector>

#include "FileToolsTestSupport.h"
#include "foundation/filetools/TemporaryFiles.h"

using namespace TesseraTest;
using Varno::Common::FileTools::Finalize;
using Varno::Common::FileTools::GetTemporaryFileName;
using Varno::Common::FileTools::GetTemporaryFolder;

TEST(TemporaryNamesThreads, ConcurrentCallersGetDistinctFiles) {
    TPlatformScope scope;
    TScratchFolder folder;
    constexpr int kThreads = 8;
    constexpr int kNamesPerThread = 40;
    std::vector<std::vector<std::u16string>> names(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            GetTemporaryFolder();
            // Each thread appends only to its own inner vector, and the outer one never grows, so
            // no lock is needed.
            for (int i = 0; i < kNamesPerThread; ++i) names[t].push_back(GetTemporaryFileName(FolderOf(folder), u""));
        });
    for (std::thread& thread : threads) thread.join();

    std::set<std::u16string> distinct;
    for (const auto& list : names) distinct.insert(list.begin(), list.end());
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kThreads * kNamesPerThread));
    EXPECT_EQ(folder.Entries().size(), distinct.size());
    Finalize();
    EXPECT_TRUE(folder.Entries().empty());
}
