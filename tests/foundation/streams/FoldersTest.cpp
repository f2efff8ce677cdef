// ForceFolders: the one way folders are made, level by level through the
// file-system seam, naming the level that could not be made.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "FailingFileSystem.h"
#include "foundation/streams/Folders.h"
#include "foundation/streams/PathText.h"
#include "foundation/streams/Stream.h"
#include "ScratchFolder.h"
#include "ExpectThrow.h"

using namespace Varno::Common::Streams;
namespace fs = std::filesystem;

namespace {

// Records the levels asked for; refuses the one named Refused, and reports
// "already exists" for a level it lets another process make first.
class TRecordingFileSystem final : public TesseraTest::TFailingFileSystem {
public:
    std::string Refused;
    std::string MadeByOthers;
    std::vector<std::string> Asked;

    // Compares the last path component, so a test can pick a level without spelling out the
    // folders above it.
    bool MakeDirectory(const fs::path& path, uint32_t& errorCode) override {
        Asked.push_back(path.filename().string());
        // The check for an empty Refused is needed: a path with a trailing separator has an empty
        // last component, which would otherwise match.
        if (!Refused.empty() && path.filename() == Refused) {
            errorCode = EACCES;
            return false;
        }
        if (!MadeByOthers.empty() && path.filename() == MadeByOthers) {
            // The folder is really made before the call reports failure, so a caller that looks
            // again finds it there.
            fs::create_directory(path);
            errorCode = EEXIST;
            return false;
        }
        return TFailingFileSystem::MakeDirectory(path, errorCode);
    }
};

class FoldersTest : public ::testing::Test {
protected:
    const TesseraTest::TScratchFolder Scratch{"tessera-folders"};
    // Members are initialised in the order of declaration, so Folder must stay below Scratch,
    // whose path it copies.
    const fs::path Folder = Scratch.Path();
};

} // namespace

TEST_F(FoldersTest, MissingLevelsAreMadeFromTheTopAndExistingOnesAccepted) {
    TRecordingFileSystem system;
    system.MadeByOthers = "b"; // made by another process between the check and the call
    // The empty last part gives the path a trailing separator, which shows up as the empty name at
    // the end of Asked and must not count as a failure.
    ForceFolders(Folder / "a" / "b" / "c" / "", system);
    EXPECT_TRUE(fs::is_directory(Folder / "a" / "b" / "c"));
    EXPECT_EQ(system.Asked, (std::vector<std::string>{"a", "b", "c", ""}));

    system.Asked.clear();
    ForceFolders(Folder / "a" / "b", system);
    ForceFolders(fs::path(), system);
    EXPECT_TRUE(system.Asked.empty()); // nothing to make
}

TEST_F(FoldersTest, TheLevelThatCannotBeMadeIsNamedAndTheLevelsAboveStay) {
    struct TCase {
        const char* Name;
        fs::path Folder; // under the test folder
        std::string Refused;
        // The level the message must name, which can lie above the folder that was asked for.
        fs::path FailedLevel;
        int Code;
    } const cases[] = {
        {"refused by the system", fs::path("made") / "second" / "third", "second", fs::path("made") / "second", EACCES},
        {"a file in the way", fs::path("file") / "sub", "", "file", EEXIST},
    };
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // loop starts.
    std::ofstream(Folder / "file") << "not a folder";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRecordingFileSystem system;
        system.Refused = c.Refused;
        // EEXIST is accepted when a folder turns out to be there, as for "b" above, but here
        // "file" is a regular file, so the error stands and names "file", not "sub".
        ASSERT_TRUE(TesseraTest::Throws<EFCreateError>([&] { ForceFolders(Folder / c.Folder, system); },
                                                       "Cannot create folder \"" + PathToUtf8(Folder / c.FailedLevel) +
                                                           "\". " + std::strerror(c.Code)));
    }
    // What was made before the refusal is not taken back.
    EXPECT_TRUE(fs::is_directory(Folder / "made"));
    EXPECT_FALSE(fs::exists(Folder / "made" / "second"));
}

TEST(PathText, PathsKeepNonAsciiNamesAndRelativeOnesAreExpanded) {
    const std::string name = "d\xC3\xA9j\xC3\xA0/\xE2\x82\xAC.png";
    EXPECT_EQ(PathToUtf8(Utf8ToPath(name)), name);
    // A relative path is completed from the current directory, an absolute one comes back
    // unchanged.
    EXPECT_EQ(ExpandedPathToUtf8(Utf8ToPath(name)), PathToUtf8(fs::current_path() / Utf8ToPath(name)));
    EXPECT_EQ(ExpandedPathToUtf8("/already/absolute"), "/already/absolute");
}
