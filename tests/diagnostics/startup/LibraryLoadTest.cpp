// Loading libtessera.so runs the start-up table from the library's
// constructor: the diagnostics find the entry points that this test host
// published for its process, write their first instance log line through
// them, and from then on every raise inside the library reaches the host's
// store as a kind 2 message with the exception text and the process report.

#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "TestHost.h"

namespace {

struct TApi {
    void* (*New)();
    void (*Free)(void*);
    int32_t (*SetData)(void*, const char*, size_t);
    int32_t (*SaveBitmap)(void*, const char*);
    const char* (*ErrorDescription)();
};

template <typename F>
void Bind(void* library, const char* name, F& function) {
    function = reinterpret_cast<F>(dlsym(library, name));
    ASSERT_NE(function, nullptr) << name;
}

std::u16string U16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

TEST(LibraryLoad, TheHostSeesTheFirstMessageAndEveryRaiseWithItsReport) {
    ASSERT_TRUE(TestHost::Publish());
    void* library = dlopen(TESSERA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    TestHost::Unpublish();

    // Row 2 at load: the line goes to the host's instance log, and the kind 7
    // message to its store; the module file name is not recorded yet.
    Dl_info info{};
    TApi api{};
    Bind(library, "tessera_generator_new", api.New);
    Bind(library, "tessera_generator_free", api.Free);
    Bind(library, "tessera_set_data_utf8", api.SetData);
    Bind(library, "tessera_save_bitmap_file", api.SaveBitmap);
    Bind(library, "tessera_error_description", api.ErrorDescription);
    ASSERT_NE(dladdr(reinterpret_cast<void*>(api.New), &info), 0);
    TestHost::ExpectFirstRecord(static_cast<uint32_t>(getpid()), reinterpret_cast<uint64_t>(info.dli_fbase));

    // The first message looked for a viewer: with none running, the five
    // objects of the channel now exist, for this user only (this test runs
    // with a /dev/shm of its own).
    for (const char* name :
         {"Global\\DebugInfoViewerMutex.Exclusive", "Global\\DebugInfoViewerEvent.Alive",
          "Global\\DebugInfoViewerEvent.Read", "Global\\DebugInfoViewerEvent.Write", "Global\\DebugInfoViewerMutex"}) {
        const std::filesystem::path object =
            std::filesystem::path("/dev/shm") / (std::string(name) + ".uid" + std::to_string(geteuid()));
        ASSERT_TRUE(std::filesystem::exists(object)) << name;
        EXPECT_EQ(std::filesystem::status(object).permissions(),
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
            << name;
    }
    EXPECT_FALSE(std::filesystem::exists("/dev/shm/Global\\DebugInfoViewerBuffer")) << "only a viewer makes it";

    // A text no symbol holds: the save fails, and the raise was reported first.
    const size_t storedBefore = TestHost::StoredRecords().size();
    void* generator = api.New();
    ASSERT_NE(generator, nullptr);
    const std::string text(3000, 'x');
    ASSERT_EQ(api.SetData(generator, text.data(), text.size()), 0);
    const std::filesystem::path picture = std::filesystem::path(testing::TempDir()) / "never-written.bmp";
    std::filesystem::remove(picture);
    EXPECT_NE(api.SaveBitmap(generator, picture.c_str()), 0);
    const std::string description = api.ErrorDescription();
    api.Free(generator);
    EXPECT_FALSE(std::filesystem::exists(picture));

    TestHost::ExpectOneReportSince(storedBefore, {U16(description)});

    // The shutdowns run at unload; nothing reaches the host afterwards.
    EXPECT_EQ(dlclose(library), 0);
}

} // namespace
