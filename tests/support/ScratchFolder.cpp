#include "ScratchFolder.h"

#include <random>
#include <stdexcept>
#include <system_error>

namespace TesseraTest {

TScratchFolder::TScratchFolder(const std::string& prefix) {
    // Made with create_directory, which fails on a name that is taken, so two
    // processes never share one; random_device, since a seed would repeat.
    std::random_device device;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path path = temporary / (prefix + "-" + std::to_string(device()));
        std::error_code error;
        if (std::filesystem::create_directory(path, error)) {
            FPath = path;
            return;
        }
    }
    throw std::runtime_error("cannot make a scratch folder under " + temporary.string());
}

TScratchFolder::~TScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
}

std::vector<std::string> TScratchFolder::Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(FPath))
        names.push_back(entry.path().filename().string());
    return names;
}

} // namespace TesseraTest
