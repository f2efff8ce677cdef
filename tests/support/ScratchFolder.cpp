#include "ScratchFolder.h"

#include <cstdint>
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
    std::error_code error;
    if (std::filesystem::remove_all(FPath, error) != static_cast<std::uintmax_t>(-1)) return;
    // A test took rights away from something inside: give them back, then remove.
    std::filesystem::permissions(FPath, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, error);
    for (auto entry = std::filesystem::recursive_directory_iterator(FPath, error);
         !error && entry != std::filesystem::recursive_directory_iterator(); entry.increment(error))
        if (entry->is_directory(error))
            std::filesystem::permissions(entry->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, error);
    std::filesystem::remove_all(FPath, error);
}

std::vector<std::string> TScratchFolder::Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(FPath))
        names.push_back(entry.path().filename().string());
    return names;
}

} // namespace TesseraTest
