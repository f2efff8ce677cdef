#pragma once
// A fresh folder of its own under the system's temporary folder for one test,
// removed with everything in it when the test ends. Its name is new each time
// (tests of several processes run side by side).

#include <filesystem>
#include <string>
#include <vector>

namespace TesseraTest {

class TScratchFolder {
public:
    // The folder's name starts with prefix, then a part no other folder has.
    explicit TScratchFolder(const std::string& prefix = "tessera-test");
    ~TScratchFolder();
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return FPath; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return FPath / name; }
    // The names directly in the folder, in no particular order.
    std::vector<std::string> Entries() const;

private:
    std::filesystem::path FPath;
};

} // namespace TesseraTest
